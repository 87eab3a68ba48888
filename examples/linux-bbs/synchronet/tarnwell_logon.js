// Tarnwell at logon, for Synchronet: runs the door and hangs up on a caller
// it denies. Synchronet ignores a door's exit code when the door is run
// from its program list; this module acts on it.
//
// Copy this file to /sbbs/mods/ and name it in SCFG, System, Loadable
// Modules, Logon Event: tarnwell_logon. TARNWELL below is the internal code
// of the door's entry in SCFG, External Programs, Online Programs.
//
// Exit codes: 0 the caller checks out fine; 2 phone number, 3 birth date,
// 4 user name on a deny list; 1 the check could not be made (the door's
// log says why).

var code = "TARNWELL";

bbs.exec_xtrn(code);
var errorlevel = bbs.errorlevel;
if (errorlevel >= 2 && errorlevel <= 4) {
    log("Tarnwell denied " + user.alias + " (errorlevel " + errorlevel + "), hanging up");
    bbs.hangup();
}
