#pragma once

// Dresses command buttons of a dialog in the program's four face images
// (normal, hover, pressed, disabled) with a white caption, and sizes each
// button to the face while it keeps its template position.

#include "CSkinButton.h"

#include <initializer_list>

struct SkinFaceCaption {
    CSkinButton* button;
    const char* caption;
};

void ApplySkinFaces(std::initializer_list<SkinFaceCaption> buttons);
