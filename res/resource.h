// Resource ids of ConnTest.exe. The numbers are fixed: tests, the
// class layer and the dialogs address resources and controls by them.
// Each kind keeps to its own prefix; res/check_resource_ids.cmake rejects a
// number used twice within one kind at build time.
#pragma once

// Dialog templates (IDD_)
#define IDD_ABOUTBOX 100
#define IDD_CONNTEST_DIALOG 102
#define IDD_ADVANCE_DIALOG 133
#define IDD_RESULT_DIALOG 150

// String table (IDS_)
#define IDS_ABOUTBOX 101

// Icons (IDR_)
#define IDR_MAINFRAME 128

// Bitmaps (IDB_)
#define IDB_LOGO 131
#define IDB_WHITE 139
#define IDB_FACE_NORMAL 143
#define IDB_FACE_HOVER 144
#define IDB_FACE_PRESSED 145
#define IDB_FACE_DISABLED 146

// Controls (IDC_)
#define IDC_LOG 1002
#define IDC_TEST 1003
#define IDC_EMAIL 1005
#define IDC_ADVANCED 1007
#define IDC_REPORT 1008
#define IDC_EXIT 1009
#define IDC_LABEL_START 1010
#define IDC_TAB 1011
#define IDC_NOTE_IP 1020
#define IDC_LABEL_SERVER_IP 1021
#define IDC_IPADDRESS 1025
#define IDC_LABEL_EMAIL 1032
#define IDC_LABEL_REPORT 1033
#define IDC_LABEL_NOTE 1034
#define IDC_LABEL_ADVANCED 1035
#define IDC_USE_DEFAULT_IP 1040
#define IDC_SPECIFY_IP 1041
#define IDC_RESULT_LABEL 1043
#define IDC_RESULT_WORD 1044
#define IDC_COMMENT_LABEL 1045
#define IDC_RESULT_COMMENT 1046
#define IDC_RESULT_OK 1047

// System menu commands (IDM_): the low four bits stay clear, as the system
// uses them.
#define IDM_ABOUTBOX 0x0010
