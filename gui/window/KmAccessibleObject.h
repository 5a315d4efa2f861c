#pragma once

#include <windows.h>
#include <oleacc.h>

#include "gui/window/KmAccessibleInterface.h"

// The COM object (IAccessible) a client holds for one accessible interface. Every call is
// forwarded to the interface: accName, accValue, accDescription, accHelp and
// accKeyboardShortcut to its texts, accRole and accState, accLocation to its rectangle,
// accHitTest to childAt, accChildCount and accChild to its children, accDefaultAction and
// accDoDefaultAction to its default action, put_accValue to setText.
//
// Children are objects of their own (accChild, accHitTest and accNavigate hand them out as
// IDispatch), each knowing the object it came from as its parent; the root object's parent
// is the window's standard object. A child id (1-based) given to any call is also accepted
// and answered for that child.
//
// Everything a client passes in is checked (types, ranges, pointers), and every call first
// checks that the interface's object still exists: once it is gone, every call answers
// E_FAIL. The object lives as long as its clients hold it; it owns its interface.
//
// Calls arrive on the GUI thread (a single-threaded apartment), in the middle of whatever
// message the thread was pumping; nothing here closes a window or runs a click directly
// (default actions are queued by the interface).
class KmAccessibleObject final : public IAccessible {
public:
    // Takes `accessible`; `parent` (may be null) is held for accParent. `hwnd` is the native
    // window the tree belongs to. Reference count 1; null when memory is exhausted (the
    // interface is deleted then).
    static KmAccessibleObject* create(KmAccessiblePtr accessible, KmAccessibleObject* parent, HWND hwnd);

    static REFIID iidAccessible();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT childId, IDispatch** child) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT childId, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT childId, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT childId, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT childId, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT childId, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT childId, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT childId, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT childId, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* childId) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* childIds) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT childId, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT childId) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT childId) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* childId) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT childId) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT childId, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT childId, BSTR value) override;

    // The dispatch id of an IAccessible member name ("accName" -5003 ...), or DISPID_UNKNOWN.
    static DISPID dispatchIdOf(const wchar_t* name);

private:
    KmAccessibleObject(KmAccessiblePtr accessible, KmAccessibleObject* parent, HWND hwnd);
    ~KmAccessibleObject();
    KmAccessibleObject(const KmAccessibleObject&) = delete;
    KmAccessibleObject& operator=(const KmAccessibleObject&) = delete;

    bool isValid() const;
    // The child id in `childId` when it names this object (0) or one of its children;
    // false for anything else.
    bool childIndex(const VARIANT& childId, int* index) const;
    HRESULT text(const VARIANT& childId, int kind, BSTR* out) const;
    // A new object for the `index`th child, held by the caller; null when there is none.
    KmAccessibleObject* childObject(int index);
    // The nearest sibling of the start (this object for `index` 0, else its `index`th child)
    // in `direction` (a spatial relation bit), held by the caller; null when there is none.
    // The start itself is never its own neighbour.
    KmAccessibleObject* spatialNeighbour(int index, std::uint32_t direction);
    // `target` as a VARIANT for the client: this object as CHILDID_SELF, else an object of
    // its own (one of this object's children gets this object as parent). Takes `target`.
    void toVariant(KmAccessiblePtr target, VARIANT* out);

    volatile LONG m_references = 1;
    KmAccessiblePtr m_accessible;
    KmAccessibleObject* m_parent;
    HWND m_hwnd;
};
