// Authenticode signatures of programs: whether a program is signed, and by whom.
#pragma once
#include <string>

enum SignatureState {
  kUnsigned,        // no signature at all
  kSignatureBad,    // a signature that does not verify (altered file, untrusted or revoked signer)
  kSignatureValid,  // verified by the system
};

struct ProgramSignature {
  SignatureState m_State = kUnsigned;
  std::wstring m_Signer;  // a valid signature's signing certificate: its SHA-1 thumbprint in hex
};

// The signature `path` carries, as the system verifies it (no revocation check over
// the network, no window). Unsigned when the file cannot be read.
ProgramSignature ReadSignature(const std::wstring& path);
