/*
 * Verifies a file's Authenticode signature with WinVerifyTrust and, when it verifies, reads the
 * signing certificate's SHA-1 thumbprint from the state that the verification leaves behind. That
 * state is released by a second call with the close action, made whatever the first call returned.
 */
#include "util/Signature.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// The thumbprint of the certificate that signed, from a verification's state.
std::wstring SignerThumbprint(HANDLE state) {
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  CRYPT_PROVIDER_SGNR* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
  // The first signer's chain starts with the certificate that signed. Without one, the thumbprint
  // is empty, which ReadSignature treats as a bad signature.
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert) return std::wstring();
  BYTE hash[20];
  DWORD size = sizeof(hash);
  if (!CertGetCertificateContextProperty(signer->pasCertChain[0].pCert, CERT_SHA1_HASH_PROP_ID, hash, &size)) return std::wstring();
  std::wstring hex;
  // Two lowercase hex digits per byte, so 20 bytes give 40 characters.
  for (DWORD i = 0; i < size; ++i) hex += Format(L"%02x", hash[i]);
  return hex;
}

}  // namespace

ProgramSignature ReadSignature(const std::wstring& path) {
  ProgramSignature signature;
  std::wstring file = ApiPath(path);
  WINTRUST_FILE_INFO info = {};
  info.cbStruct = sizeof(info);
  info.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust = {};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &info;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  // The codes for no signature, an unknown file form or provider, and a missing file leave the
  // state unsigned; every other failure marks it bad.
  if (result == ERROR_SUCCESS) {
    signature.m_Signer = SignerThumbprint(trust.hWVTStateData);
    signature.m_State = signature.m_Signer.empty() ? kSignatureBad : kSignatureValid;
  } else if (result != TRUST_E_NOSIGNATURE && result != TRUST_E_SUBJECT_FORM_UNKNOWN &&
             result != TRUST_E_PROVIDER_UNKNOWN && result != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
    signature.m_State = kSignatureBad;
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return signature;
}
