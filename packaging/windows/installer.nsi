; The NSIS installer of the Windows client, in French with the emblem.
;   makensis -DEXE=... -DLOADER=... -DRUNTIME_SETUP=... -DICON=... -DSIDE=... -DVERSION=...
;            -DOUTFILE=...
; Installs tolva-ostrelia.exe (its marker names this kind) and WebView2Loader.dll, a Start-menu
; shortcut and an uninstall entry; installs Microsoft's WebView2 runtime first when it is missing.
; Exit statuses (also with /S): 0 installed, 1 cancelled, 3 the runtime could not be installed,
; 4 the MSI's copy is installed; a failure's French message is also appended to
; %TEMP%\tolva-ostrelia-installation.log.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include LogicLib.nsh
!include MUI2.nsh
!include x64.nsh

!define PRODUCT "Tolva Marvolen — Ostrelia"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\fr.tolva.ostrelia"
!define MSI_KEY "Software\tolva\Tolva Marvolen — Ostrelia"
!define FAILURE_LOG "$TEMP\tolva-ostrelia-installation.log"
!define STATUS_RUNTIME_MISSING 3
!define STATUS_MSI_INSTALLED 4

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE}"
!define MUI_ABORTWARNING
; The product's name is long: the titles of the first and last pages take three lines.
!define MUI_WELCOMEPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_TITLE_3LINES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

; $1: the message, $2: the exit status. Shown (unless silent), in the details and in the log.
Function InstallationFailed
  DetailPrint "$1"
  ClearErrors
  FileOpen $3 "${FAILURE_LOG}" a
  ${IfNot} ${Errors}
    FileSeek $3 0 END $4
    ${If} $4 == 0
      FileWriteWord $3 0xFEFF
    ${EndIf}
    FileWriteUTF16LE $3 "$1$\r$\n"
    FileClose $3
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "$1" /SD IDOK
  SetErrorLevel $2
  Quit
FunctionEnd

!include runtime.nsh

; The MSI's copy and this one would each leave the other's shortcut or entry pointing at a removed
; executable: stop and say so.
Function .onInit
  SetRegView 64
  ReadRegStr $0 HKLM "${MSI_KEY}" "Installer"
  ${If} $0 == "msi"
    StrCpy $1 "${PRODUCT} est déjà installé sur cet ordinateur par son paquet MSI (tolva-ostrelia_…_x64.msi). Désinstallez-le d'abord (Paramètres > Applications), puis relancez cette installation."
    StrCpy $2 ${STATUS_MSI_INSTALLED}
    Call InstallationFailed
  ${EndIf}
FunctionEnd

; Started through the shell, so the game runs as the user and not with the installer's rights.
Function StartGame
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\tolva-ostrelia.exe"'
FunctionEnd

Section "Runtime"
  Call EnsureWebViewRuntime
SectionEnd

Section "Client"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "/oname=tolva-ostrelia.exe" "${EXE}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tolva-ostrelia.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tolva-ostrelia.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\tolva-ostrelia.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  ; The uninstaller runs from a copy of itself: the original may not have ended yet, and its
  ; file cannot go while it runs. Try again for a few seconds rather than leave it behind.
  StrCpy $0 0
  uninstaller_retry:
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    IfErrors 0 uninstaller_gone
    IntOp $0 $0 + 1
    IntCmp $0 50 uninstaller_gone
    Sleep 100
    Goto uninstaller_retry
  uninstaller_gone:
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
