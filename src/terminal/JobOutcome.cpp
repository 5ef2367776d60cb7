/*
 * Turns the system error of a failed file write into a stable JobReason code.
 */
#include "terminal/JobOutcome.h"

JobReason WriteReason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return kReasonAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kReasonDiskFull;
    case kErrorLinkRefused:
      return kReasonLinkRefused;
    // Any other error, a sharing violation for one, counts as a plain write failure.
    default:
      return kReasonWriteFailed;
  }
}
