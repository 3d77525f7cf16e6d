// The few kernel32 calls of the NT stand-in that are not thin layers over ntdll calls.
#pragma once

#include "platform/nt_types.h"

#define DDD_RAW_TARGET_PATH 0x00000001u
#define DDD_REMOVE_DEFINITION 0x00000002u
#define DDD_EXACT_MATCH_ON_REMOVE 0x00000004u
#define DDD_NO_BROADCAST_SYSTEM 0x00000008u

// Adds or removes a drive letter of the object namespace (device name "X:"; other DOS device
// names are not supported). The target is a DOS path, or an NT name with DDD_RAW_TARGET_PATH;
// it names the Linux directory the letter then stands for. DDD_REMOVE_DEFINITION removes the
// letter (the target is ignored). Returns 1 on success, 0 on failure (a bad device name, a
// target that is not a directory, or removing a letter that is not defined).
QEL_NT_API int32_t DefineDosDeviceW(uint32_t flags, PCWSTR deviceName, PCWSTR targetPath);
