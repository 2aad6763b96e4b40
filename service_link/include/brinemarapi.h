/* BrinemarApi: the link to the companion data-collection service.
 *
 * The library manages the companion service by running its command-line
 * client (or its service program) from the companion folder, reading what the
 * program printed and reporting its exit code. It keeps no state but four
 * names (client program, service program, companion folder, service name),
 * starts no threads and takes no locks: every call blocks until the program
 * has ended.
 *
 * Programs are run with an argument vector, never through a shell: every
 * name, host, port and path is one argument exactly as given, so blanks,
 * quotes or shell characters in a link name reach the client unchanged as one
 * argument. Output copied into a caller's buffer is cut to the room given and
 * always terminated.
 *
 * Plain C interface, 8-bit texts, usable from C and C++. */
#ifndef BRINEMARAPI_H
#define BRINEMARAPI_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(BRINEMARAPI_BUILD)
#define BRINEMARAPI_EXPORT __attribute__((visibility("default")))
#else
#define BRINEMARAPI_EXPORT
#endif

typedef int32_t HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#endif

/* One link of the companion service, as its client's "info" output gives it.
 * Byte-packed, 1286 bytes; all zero when the client failed. */
#pragma pack(push, 1)
typedef struct LinkDetails {
    char name[256];       /* link name, zero-terminated */
    char settings[768];   /* the link's settings text, zero-terminated */
    char dataFolder[260]; /* data folder taken from the settings text */
    bool running;         /* 1 when the service reports the link running */
    bool enabled;         /* 1 when the link is enabled */
} LinkDetails;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(LinkDetails) == 1286, "LinkDetails is 1286 bytes");
static_assert(offsetof(LinkDetails, settings) == 256, "settings at byte 256");
static_assert(offsetof(LinkDetails, dataFolder) == 1024, "data folder at byte 1024");
static_assert(offsetof(LinkDetails, running) == 1284, "running flag at byte 1284");
static_assert(offsetof(LinkDetails, enabled) == 1285, "enabled flag at byte 1285");
extern "C" {
#else
_Static_assert(sizeof(LinkDetails) == 1286, "LinkDetails is 1286 bytes");
_Static_assert(offsetof(LinkDetails, running) == 1284, "running flag at byte 1284");
#endif

/* The companion folder that holds the client and service programs. The
 * program path is the folder joined with the program's file name, so a
 * trailing separator is optional. A null folder changes nothing. */
BRINEMARAPI_EXPORT void SetAppInfo(const char* folder);

/* State of the companion service as the system's service manager reports it:
 * 1 stopped, 2 start pending, 3 stop pending, 4 running; -2 when the service
 * manager cannot be reached, -1 when it does not know the service, 0 when the
 * state cannot be read. */
BRINEMARAPI_EXPORT int GetServiceStatus(void);

/* Runs the service program with one command word ("install", "start").
 * True when it exits with code 0. */
BRINEMARAPI_EXPORT bool RunServiceCommand(const char* command);

/* Number of links (the leading decimal number the client prints for
 * "count"); 0 when the client fails or prints no number. */
BRINEMARAPI_EXPORT int GetNumLinks(void);

/* Name of link index, trailing white space removed, into buffer (size bytes
 * with the terminating zero). On failure the buffer is untouched. */
BRINEMARAPI_EXPORT bool GetLinkName(int index, char* buffer, int size);

/* Link verbs: true when the client exits with code 0. */
BRINEMARAPI_EXPORT bool Start(const char* linkName);
BRINEMARAPI_EXPORT bool Stop(const char* linkName);
BRINEMARAPI_EXPORT bool Enable(const char* linkName);
BRINEMARAPI_EXPORT bool Disable(const char* linkName);
BRINEMARAPI_EXPORT bool Remove(const char* linkName);

/* The link's details; the zero record when the client fails. */
BRINEMARAPI_EXPORT LinkDetails GetDetails(const char* linkName);

/* Create a link; on success the client's output is copied into buffer (size
 * bytes with the terminating zero); on failure the buffer is untouched. */
BRINEMARAPI_EXPORT bool CreateSerialLink(const char* portName, int baudRate, const char* dataFilePath,
                                         bool enabled, char* buffer, int size);
BRINEMARAPI_EXPORT bool CreateTcpClientLink(const char* host, uint16_t port, const char* dataFilePath,
                                            bool enabled, char* buffer, int size);
BRINEMARAPI_EXPORT bool CreateTcpServerLink(uint16_t port, const char* dataFilePath, bool enabled,
                                            char* buffer, int size);

/* Writes a desktop launcher (a ".desktop" file in the user's desktop folder)
 * that runs target with arguments (one argument; none when empty). The
 * launcher's file name is the part of shortcutFile after its last backslash,
 * with any ".lnk" ending replaced by ".desktop"; slashes, control characters
 * and runs of dots in it become underscores. Returns S_OK or a negative
 * result code. */
BRINEMARAPI_EXPORT HRESULT CreateShortcut(const char* target, const char* arguments, const char* description,
                                          const char* shortcutFile);

#ifdef __cplusplus
}
#endif

#endif /* BRINEMARAPI_H */
