// The program's version, written only here. Every exe's version resource (from
// which the title, the About box and InstallerCmd --version read it), the manifest
// (made from Installer.manifest.in by the build) and the release package's name
// (scripts/package) take it from these four numbers.
#ifndef PELORIN_VERSION_H
#define PELORIN_VERSION_H

#define PELORIN_VERSION_MAJOR 5
#define PELORIN_VERSION_MINOR 0
#define PELORIN_VERSION_PATCH 22
#define PELORIN_VERSION_BUILD 101

#define PELORIN_STRINGIZE_(x) #x
#define PELORIN_STRINGIZE(x) PELORIN_STRINGIZE_(x)
// A test's stand-in for a later edition gives its own.
#ifndef PELORIN_VERSION
#define PELORIN_VERSION PELORIN_VERSION_MAJOR,PELORIN_VERSION_MINOR,PELORIN_VERSION_PATCH,PELORIN_VERSION_BUILD
#define PELORIN_VERSION_TEXT \
  PELORIN_STRINGIZE(PELORIN_VERSION_MAJOR.PELORIN_VERSION_MINOR.PELORIN_VERSION_PATCH.PELORIN_VERSION_BUILD)
#endif
#define PELORIN_WIDEN_(x) L##x
#define PELORIN_WIDEN(x) PELORIN_WIDEN_(x)
#define PELORIN_VERSION_WTEXT PELORIN_WIDEN(PELORIN_VERSION_TEXT)

#endif
