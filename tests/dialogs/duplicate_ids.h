// Fixture for the resource id check: two controls share a number, while a
// dialog and a bitmap may share one (different kinds).
#define IDD_SOME_DIALOG 131
#define IDB_SOME_BITMAP 131
#define IDC_FIRST 1003
#define IDC_SECOND 0x3EB
