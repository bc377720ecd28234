/*
 * Keeps one GDI handle per object and deletes it when it is replaced, moved onto, or destroyed.
 * Detach hands the handle back without deleting it.
 */
#include "CGdiObject.h"

#include <utility>

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject::CGdiObject(CGdiObject&& other) noexcept : m_hObject(std::exchange(other.m_hObject, nullptr)) {}

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept
{
    // A self-move must not delete the handle it is about to keep.
    if (this != &other) {
        DeleteObject();
        m_hObject = std::exchange(other.m_hObject, nullptr);
    }
    return *this;
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // Whatever was held before is let go of by deleting it: one owner per object.
    DeleteObject();
    m_hObject = object;
    return object != nullptr;
}

HGDIOBJ CGdiObject::Detach()
{
    return std::exchange(m_hObject, nullptr);
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) {
        return FALSE;
    }
    // The member is cleared before the call, so the object is empty even when the delete fails.
    BOOL deleted = ::DeleteObject(std::exchange(m_hObject, nullptr));
    return deleted;
}
