#pragma once

// Everything of the class layer in one include.

#include "AfxGlobals.h"
#include "CBitmap.h"
#include "CBrush.h"
#include "CButton.h"
#include "CClientDC.h"
#include "CDC.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CFont.h"
#include "CIPAddressCtrl.h"
#include "CMenu.h"
#include "CPaintDC.h"
#include "CPoint.h"
#include "CRect.h"
#include "CString.h"
#include "CTabCtrl.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "ScopedSelection.h"
