; The WebView2 runtime step: when the loader would find no runtime, download Microsoft's Evergreen
; bootstrapper over HTTPS with the system's own downloader (urlmon, on WinINet), check its
; Authenticode signature (WinVerifyTrust) and that its signer is Microsoft Corporation, and only
; then run it silently. A failure is told to the user and stops the installation; a file that
; fails the check is deleted unrun.

!ifndef BOOTSTRAPPER_URL
  !define BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!endif
!define STABLE_CHANNEL "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_STATE "Software\Microsoft\EdgeUpdate\ClientState\${STABLE_CHANNEL}"
!define WINTRUST_ACTION_GENERIC_VERIFY_V2 "{00AAC56B-CD44-11d0-8CC2-00C04FC295EE}"
!define EXPECTED_SIGNER "Microsoft Corporation"
; CERT_TRUST_IS_REVOKED | IS_NOT_SIGNATURE_VALID | IS_UNTRUSTED_ROOT | IS_PARTIAL_CHAIN
!define CHAIN_DISTRUST 0x1002C

; $0 = 1 when a runtime is registered where the loader looks: the stable channel's EBWebView
; folder, per machine (32-bit registry view) or per user.
Function RuntimeRegistered
  StrCpy $0 0
  SetRegView 32
  ReadRegStr $1 HKLM "${RUNTIME_STATE}" "EBWebView"
  SetRegView 64
  ${If} $1 == ""
    ReadRegStr $1 HKCU "${RUNTIME_STATE}" "EBWebView"
  ${EndIf}
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\*.*"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; Verifies the file named by $0: $1 = "" when its signature holds and its signer is the expected
; one, else what is wrong.
Function VerifyBootstrapper
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ; WINTRUST_FILE_INFO { cbStruct, path, hFile, pgKnownSubject } (x64 layout, padded)
  System::Call '*(i 32, i 0, w r0, p 0, p 0) p .r2'
  ; WINTRUST_DATA: no UI, no revocation check, a file, verify and keep the state for the signer.
  System::Call '*(i 88, i 0, p 0, p 0, i 2, i 0, i 1, i 0, p r2, i 1, i 0, p 0, p 0, i 0, i 0, p 0) p .r3'
  System::Call 'wintrust::WinVerifyTrust(p -1, g "${WINTRUST_ACTION_GENERIC_VERIFY_V2}", p r3) i .r4'
  ${If} $4 != 0
    IntFmt $1 "signature Authenticode refusée (0x%08X)" $4
  ${Else}
    System::Call '*$3(i, i, p, p, i, i, i, i, p, i, i, p .r5)'
    System::Call 'wintrust::WTHelperProvDataFromStateData(p r5) p .r6'
    System::Call 'wintrust::WTHelperGetProvSignerFromChain(p r6, i 0, i 0, i 0) p .r6'
    StrCpy $7 ""
    StrCpy $4 ${CHAIN_DISTRUST}
    ${If} $6 P<> 0
      ; The signer's chain, as WinVerifyTrust built it (CRYPT_PROVIDER_SGNR.pChainContext): its
      ; root must be trusted and every signature valid, whatever the engine's policy let through.
      System::Call '*$6(i, i, i, i, p, i, i, p, i, i, p, p .r5)'
      ${If} $5 P<> 0
        System::Call '*$5(i, i .r4)'
      ${EndIf}
      System::Call 'wintrust::WTHelperGetProvCertFromChain(p r6, i 0) p .r6'
      ${If} $6 P<> 0
        System::Call '*$6(i, i, p .r6)'
        System::Call 'crypt32::CertGetNameStringW(p r6, i 4, i 0, p 0, w .r7, i ${NSIS_MAX_STRLEN}) i'
      ${EndIf}
    ${EndIf}
    IntOp $4 $4 & ${CHAIN_DISTRUST}
    ${If} $4 != 0
      IntFmt $1 "chaîne de certificats non approuvée (0x%08X)" $4
    ${ElseIf} $7 S== "${EXPECTED_SIGNER}"
      StrCpy $1 ""
    ${Else}
      StrCpy $1 "signataire inattendu: « $7 »"
    ${EndIf}
  ${EndIf}
  ; Release the state WinVerifyTrust kept.
  System::Call '*$3(i, i, p, p, i, i, i, i, p, i 2)'
  System::Call 'wintrust::WinVerifyTrust(p -1, g "${WINTRUST_ACTION_GENERIC_VERIFY_V2}", p r3) i'
  System::Free $3
  System::Free $2
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

Function RuntimeFailed  ; $1: why
  DetailPrint "Runtime WebView2: $1"
  MessageBox MB_OK|MB_ICONSTOP "Le runtime Microsoft Edge WebView2 n'a pas pu être installé: $1" /SD IDOK
  SetErrorLevel 3
  Quit
FunctionEnd

Function EnsureWebViewRuntime
  Call RuntimeRegistered
  ${If} $0 == 1
    Return
  ${EndIf}
  InitPluginsDir
  StrCpy $0 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  DetailPrint "Téléchargement du runtime Microsoft Edge WebView2"
  System::Call 'urlmon::URLDownloadToFileW(p 0, w "${BOOTSTRAPPER_URL}", w r0, i 0, p 0) i .r1'
  ${If} $1 != 0
  ${OrIfNot} ${FileExists} $0
    IntFmt $1 "le téléchargement a échoué (0x%08X)" $1
    Delete $0
    Call RuntimeFailed
  ${EndIf}
  Call VerifyBootstrapper
  ${If} $1 != ""
    Delete $0
    Call RuntimeFailed
  ${EndIf}
  DetailPrint "Installation du runtime Microsoft Edge WebView2"
  ExecWait '"$0" /silent /install' $1
  Delete $0
  ${If} $1 != 0
    StrCpy $1 "l'installateur du runtime a échoué (code $1)"
    Call RuntimeFailed
  ${EndIf}
FunctionEnd
