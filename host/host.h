// The host: the machine the door believes it runs on.
//
// Principles of operation. The door was written for a PC under DOS; here
// every DOS, BIOS and hardware service it expects is one small service
// object. Each service is an abstract class with a POSIX default and a way
// for tests to install their own (the fake host in host/fake). The door
// reaches a service only through the accessors below, never the OS, so a
// test that installs a fake clock or keyboard changes what the whole door
// sees. A service may be a forwarding wrapper around another (fault
// injection), in the manner of a VFS shim.
//
// Index of services:
//   files.h        DOS file, directory, drive, attribute and free-space calls
//   stream.h       the C run time's buffered files over the files service
//   clock.h        calendar time, local time, the 18.2 Hz BIOS tick count
//   keyboard.h     the BIOS keyboard queue of 16-bit key codes
//   video.h        the BIOS video state and the text page memory
//   console.h      the sysop's terminal, which shows the page and feeds keys
//   multitasker.h  DOS version, multitasker checks and time-slice release
//   process.h      exit list, exit, environment, child programs, signals
//   idle.h         the one place where an idle door sleeps
//   line.h         the caller's line in its many forms
//   serial_ports.h which line stands behind each COM port
//   fossil.h       the FOSSIL serial driver (INT 14h)
//   bus.h          port I/O, interrupts and vectors, with the UART and
//                  interrupt controller models on it
//
// Ownership: services installed with install() stay owned by the caller,
// who must keep them alive until they are replaced or reset.
#pragma once

namespace host {

class Files;
class Clock;
class Keyboard;
class Video;
class Console;
class Multitasker;
class Process;
class Idle;
class SerialPorts;
class Fossil;
class Bus;

// One pointer per service; a null member in install() keeps the current one.
struct Services {
  Files* files = nullptr;
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  Video* video = nullptr;
  Console* console = nullptr;
  Multitasker* multitasker = nullptr;
  Process* process = nullptr;
  Idle* idle = nullptr;
  SerialPorts* serial_ports = nullptr;
  Fossil* fossil = nullptr;
  Bus* bus = nullptr;
};

Files& files();
Clock& clock();
Keyboard& keyboard();
Video& video();
Console& console();
Multitasker& multitasker();
Process& process();
Idle& idle();
SerialPorts& serial_ports();
Fossil& fossil();
Bus& bus();

// Replaces the services given (non-null members) and returns the set that was
// installed before, so that a caller can put it back.
Services install(const Services& replacement);

// The POSIX defaults, created on first use and living for the process.
Services posix_services();

}  // namespace host
