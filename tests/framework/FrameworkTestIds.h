#pragma once

// Template and control ids of the layer tests' own resources.
#define IDD_LAYER_TEST 200
#define IDC_LAYER_EDIT 300
#define IDC_LAYER_TAB 302
#define IDC_LAYER_IP 303
#define IDC_LAYER_OWNERDRAW 304
