; Kelda's installer: the program folder that scripts/build-windows puts together goes to
; Program Files\Kelda, with a Start-menu entry and an uninstaller. The program keeps its data in
; the user's application data folder (Program Files is no place for it), so the uninstaller
; removes only what was installed.
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2.3.4 -DAPPDIR=<program folder> -DICON=<.ico>
;            -DFILELIST=<uninstall list> -DOUTFILE=<setup.exe> kelda.nsi
; A 64-bit installer for a 64-bit program (and Wine's 64-bit prefix of the tests runs it).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelda"

Name "켈다 ${VERSION}"
Caption "켈다 ${VERSION} 설치"
UninstallCaption "켈다 제거"
BrandingText "켈다 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kelda"
InstallDirRegKey HKLM "Software\Kelda" "InstallDir"
RequestExecutionLevel admin

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "켈다 설치를 그만두시겠습니까?"
!define MUI_WELCOMEPAGE_TITLE "켈다 ${VERSION} 설치"
!define MUI_WELCOMEPAGE_TEXT "이 컴퓨터에 켈다 ${VERSION}을(를) 설치합니다.$\r$\n$\r$\n켈다의 자료(저장소, 설정, 백업)는 사용자의 응용 프로그램 자료 폴더에 만들어지며, 켈다를 제거해도 지워지지 않습니다."
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelda.exe"
!define MUI_FINISHPAGE_RUN_TEXT "켈다 실행"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_KOREAN} "ProductName" "켈다"
VIAddVersionKey /LANG=${LANG_KOREAN} "FileDescription" "켈다 설치 프로그램"
VIAddVersionKey /LANG=${LANG_KOREAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_KOREAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_KOREAN} "LegalCopyright" "Kelda"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "켈다" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${APPDIR}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\켈다.lnk" "$INSTDIR\kelda.exe" "" "$INSTDIR\kelda.exe" 0
  ; The program reads this to know it is installed, and keeps its home out of Program Files.
  WriteRegStr HKLM "Software\Kelda" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "켈다"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "Kelda"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\kelda.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\켈다.lnk"
  ; Only the installed files, folder by folder: anything else there (a home someone set up
  ; beside the program) stays.
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
  DeleteRegKey HKLM "Software\Kelda"
SectionEnd
