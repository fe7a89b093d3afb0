; The WebView2 runtime step: when no per-machine runtime is registered where the loader looks,
; runtime-setup.dll (the MSI's custom action too) downloads Microsoft's Evergreen bootstrapper,
; holds it against replacement, checks that Microsoft signed it and runs it silently. A failure is
; told with what to do and stops the installation before anything is installed.

!define STABLE_CHANNEL "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_STATE "Software\Microsoft\EdgeUpdate\ClientState\${STABLE_CHANNEL}"

; $0 = 1 when a per-machine runtime is registered (the stable channel's EBWebView folder, in the
; 32-bit registry view). A per-user one does not count: the other accounts could not start the
; client with it.
Function RuntimeRegistered
  StrCpy $0 0
  SetRegView 32
  ReadRegStr $1 HKLM "${RUNTIME_STATE}" "EBWebView"
  SetRegView 64
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\*.*"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

Function EnsureWebViewRuntime
  Call RuntimeRegistered
  ${If} $0 == 1
    Return
  ${EndIf}
  InitPluginsDir
  File "/oname=$PLUGINSDIR\runtime-setup.dll" "${RUNTIME_SETUP}"
  DetailPrint "Téléchargement et installation du runtime Microsoft Edge WebView2…"
  ; Loaded by its path first, so the call below finds this module and no other of that name.
  System::Call 'kernel32::LoadLibraryW(w "$PLUGINSDIR\runtime-setup.dll") p .r2'
  ${If} $2 P= 0
    StrCpy $1 "Le programme d'installation est incomplet (runtime-setup.dll) : téléchargez-le à nouveau, puis relancez l'installation."
    StrCpy $2 ${STATUS_RUNTIME_MISSING}
    Call InstallationFailed
  ${EndIf}
  System::Call 'runtime-setup::install_webview_runtime(w .r1, i ${NSIS_MAX_STRLEN}) i .r0'
  System::Call 'kernel32::FreeLibrary(p r2)'
  ${If} $0 != 0
    StrCpy $2 ${STATUS_RUNTIME_MISSING}
    Call InstallationFailed
  ${EndIf}
FunctionEnd
