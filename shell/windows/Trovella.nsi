; The installer of Trovella for Windows: a per-user install that needs no
; administrator, with a Start-menu entry, a desktop shortcut when chosen, and
; an uninstaller. Made by scripts/package-windows.sh, which defines VERSION,
; COPYRIGHT, STAGE (the folder holding Trovella.exe and its icon) and OUTFILE.
;
; Silent use (/S) takes the defaults: no desktop shortcut unless
; /DESKTOPSHORTCUT is given; the uninstaller keeps the settings unless
; /REMOVESETTINGS is given.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trovella"
; Where Trovella.exe names its settings (config.json, app.log) to the backend,
; and where its web view keeps its data.
!define SETTINGS_DIR "$APPDATA\Trovella"
!define WEB_VIEW_DIR "$LOCALAPPDATA\Trovella"

Name "Trovella"
OutFile "${OUTFILE}"
; The user's own programs folder, which needs no administrator.
InstallDir "$LOCALAPPDATA\Programs\Trovella"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Trovella ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Trovella"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Trovella Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${STAGE}\Trovella.ico"
!define MUI_UNICON "${STAGE}\Trovella.ico"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\Trovella.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Trovella" SectionProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\Trovella.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Trovella.lnk" "$INSTDIR\Trovella.exe"

  ; The entry in the user's list of installed programs, with the size of
  ; what was installed (in KiB).
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Trovella"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Trovella"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Trovella.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Offered, not chosen: a desktop is the user's to fill.
Section /o "Desktop shortcut" SectionDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\Trovella.lnk" "$INSTDIR\Trovella.exe"
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOPSHORTCUT" $R1
  IfErrors +2
  SectionSetFlags ${SectionDesktop} ${SF_SELECTED}
FunctionEnd

Var RemoveSettings

Function un.onInit
  StrCpy $RemoveSettings 0
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/REMOVESETTINGS" $R1
  IfErrors +3
  StrCpy $RemoveSettings 1
  Return
  ; A silent uninstall keeps them: nothing is lost unasked.
  MessageBox MB_YESNO|MB_ICONQUESTION \
    "Keep your Trovella settings (server addresses, keys, destination folders) for a later install?" \
    /SD IDYES IDYES +2
  StrCpy $RemoveSettings 1
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Trovella.lnk"
  Delete "$DESKTOP\Trovella.lnk"
  Delete "$INSTDIR\Trovella.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The backend that Trovella.exe writes out at every start; its folder goes
  ; when nothing else is left in it.
  Delete "$TEMP\trvl-backend\backend.exe"
  RMDir "$TEMP\trvl-backend"
  StrCmp $RemoveSettings 1 0 +3
  RMDir /r "${SETTINGS_DIR}"
  RMDir /r "${WEB_VIEW_DIR}"
SectionEnd
