// Tarnwell: the caller-screening door.
int main() { return 0; }
