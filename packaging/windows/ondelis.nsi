; The Windows installer of the Ondelis screen saver.
;
;   makensis -DVERSION=1.1 -DVERSION_QUAD=1.1.0.0 -DSCR=Ondelis.scr -DICON=ondelis.ico \
;            -DOUTFILE=Ondelis-Setup-1.1.exe ondelis.nsi
;
; It puts Ondelis.scr into the system folder, where the display settings list
; screen savers (a 32-bit saver on 64-bit Windows belongs in SysWOW64), and an
; uninstaller with its Apps entry under Program Files. Options: /S (silent),
; /CURRENT (make Ondelis the current screen saver, also with /S).

!ifndef VERSION | VERSION_QUAD | SCR | ICON | OUTFILE
  !error "VERSION, VERSION_QUAD, SCR, ICON and OUTFILE must be defined"
!endif

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; The packed file keeps no time stamp, so the installer's bytes depend only on
; what it installs.
SetDateSave off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh
!include x64.nsh
!include Sections.nsh

!define PRODUCT "Ondelis"
!define PUBLISHER "Vovu Zozi"
!define SAVER_FILE "Ondelis.scr"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondelis"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_BROADCAST 3

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026-2027 The Ondelis developers, MIT License"

; The folder that holds the saver: System32, or SysWOW64 on 64-bit Windows,
; named as it really is so that the path in the registry also holds for
; 64-bit programs, which see no redirection.
Var SaverDir

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(OpenSettingsText)"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(KeepSettingsText)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the fallback; the installer takes the system's own
; language when it is one of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SaverSectionText ${LANG_ENGLISH} "Ondelis screen saver"
LangString SaverSectionText ${LANG_JAPANESE} "Ondelis スクリーンセーバー"
LangString CurrentSectionText ${LANG_ENGLISH} "Make Ondelis the current screen saver"
LangString CurrentSectionText ${LANG_JAPANESE} "Ondelis を現在のスクリーンセーバーにする"
LangString OpenSettingsText ${LANG_ENGLISH} "Open the screen saver settings"
LangString OpenSettingsText ${LANG_JAPANESE} "スクリーンセーバーの設定を開く"
LangString KeepSettingsText ${LANG_ENGLISH} "Ondelis will be removed from your computer. Your Ondelis settings (section [ScreenSaver.Ondelis] of control.ini) are kept."
LangString KeepSettingsText ${LANG_JAPANESE} "Ondelis をコンピューターから削除します。Ondelis の設定 (control.ini の [ScreenSaver.Ondelis] セクション) は残ります。"
LangString KeptSettingsDetail ${LANG_ENGLISH} "Kept your settings: section [ScreenSaver.Ondelis] of control.ini"
LangString KeptSettingsDetail ${LANG_JAPANESE} "設定は残しました: control.ini の [ScreenSaver.Ondelis] セクション"

!macro FindSaverDir
  ${If} ${RunningX64}
    StrCpy $SaverDir "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $SaverDir "$SYSDIR"
  ${EndIf}
!macroend

; Adds the size in bytes of the file at PATH to $0.
!macro AddFileSize PATH
  StrCpy $2 0
  FileOpen $1 "${PATH}" r
  ${If} $1 != ""
    FileSeek $1 0 END $2
    FileClose $1
  ${EndIf}
  IntOp $0 $0 + $2
!macroend

Section "$(SaverSectionText)" SecSaver
  SectionIn RO
  SetOutPath "$SaverDir"
  SetOverwrite on
  File "/oname=${SAVER_FILE}" "${SCR}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; One fixed key, so that installing over an earlier version replaces its
  ; entry instead of adding a second one.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverDir\${SAVER_FILE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  ; The size that Apps shows, in KiB rounded up: the two files that the
  ; install leaves, the saver and the uninstaller.
  StrCpy $0 0
  !insertmacro AddFileSize "$SaverDir\${SAVER_FILE}"
  !insertmacro AddFileSize "$INSTDIR\${UNINSTALLER}"
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(CurrentSectionText)" SecCurrent
  ; The platform starts the saver by the short path, as it does for the
  ; savers that its own settings select.
  GetFullPathName /SHORT $0 "$SaverDir\${SAVER_FILE}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tell the running system as well, as the display settings do.
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_BROADCAST})'
SectionEnd

Function .onInit
  !insertmacro FindSaverDir
  ; Interactively the page offers "make current" ticked; a silent install does
  ; it only when asked with /CURRENT.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT" $1
  ${If} ${Errors}
  ${OrIf} $1 != ""
    ${If} ${Silent}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${Else}
    !insertmacro SelectSection ${SecCurrent}
  ${EndIf}
FunctionEnd

Function OpenScreenSaverSettings
  ${If} ${AtLeastWinVista}
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${Else}
    Exec '"$SYSDIR\control.exe" desk.cpl,,1'
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro FindSaverDir
FunctionEnd

Section "Uninstall"
  ; Only a current saver that is still Ondelis is cleared; the user may have
  ; chosen another one since.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${GetFileName} $0 $1
  ${If} $1 == "${SAVER_FILE}"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}

  Delete /REBOOTOK "$SaverDir\${SAVER_FILE}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"

  ; User settings stay, as uninstallers conventionally leave them.
  DetailPrint "$(KeptSettingsDetail)"
SectionEnd
