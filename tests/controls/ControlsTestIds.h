#pragma once

// Templates and controls of the controls tests' own resources. The bitmap
// ids are the program's: the skin button loads 139 itself.
#define IDD_SKIN_TEST 210
#define IDD_SKIN_DEMO 220

#define IDB_SURFACE 139
#define IDB_FACE_NORMAL 143
#define IDB_FACE_HOVER 144
#define IDB_FACE_PRESSED 145
#define IDB_FACE_DISABLED 146

#define IDC_FIRST_EDIT 1002
#define IDC_SKIN_A 1003
#define IDC_SECOND_EDIT 1005
#define IDC_SKIN_DEFAULT 1007
#define IDC_SKIN_REPORT 1008
#define IDC_SKIN_B 1009
#define IDC_LABEL 1010
