#include "gui/window/KmAccessibleObject.h"

#include <new>
#include <utility>
#include <vector>

#include "gui/core/KmString.h"
#include "gui/window/KmAccessibleBridge.h"
#include "gui/window/KmAccessibleInterface.h"

namespace {

// {618736E0-3C3D-11CF-810C-00AA00389B71}
const IID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

const struct {
    const wchar_t* name;
    DISPID id;
} kDispatchIds[] = {
    {L"accParent", -5000},        {L"accChildCount", -5001},    {L"accChild", -5002},
    {L"accName", -5003},          {L"accValue", -5004},         {L"accDescription", -5005},
    {L"accRole", -5006},          {L"accState", -5007},         {L"accHelp", -5008},
    {L"accHelpTopic", -5009},     {L"accKeyboardShortcut", -5010}, {L"accFocus", -5011},
    {L"accSelection", -5012},     {L"accDefaultAction", -5013}, {L"accSelect", -5014},
    {L"accLocation", -5015},      {L"accNavigate", -5016},      {L"accHitTest", -5017},
    {L"accDoDefaultAction", -5018},
};

BSTR toBstr(const KmString& text)
{
    return SysAllocStringLen(text.constData(), static_cast<UINT>(text.length()));
}

void setInt(VARIANT* out, LONG value)
{
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
}

} // namespace

REFIID KmAccessibleObject::iidAccessible()
{
    return kIidAccessible;
}

DISPID KmAccessibleObject::dispatchIdOf(const wchar_t* name)
{
    if (!name)
        return DISPID_UNKNOWN;
    for (const auto& entry : kDispatchIds) {
        if (lstrcmpiW(entry.name, name) == 0)
            return entry.id;
    }
    return DISPID_UNKNOWN;
}

KmAccessibleObject* KmAccessibleObject::create(KmAccessiblePtr accessible, KmAccessibleObject* parent, HWND hwnd)
{
    if (!accessible)
        return nullptr;
    // Without memory for the object the interface goes with `accessible`.
    return new (std::nothrow) KmAccessibleObject(std::move(accessible), parent, hwnd);
}

KmAccessibleObject::KmAccessibleObject(KmAccessiblePtr accessible, KmAccessibleObject* parent, HWND hwnd)
    : m_accessible(std::move(accessible))
    , m_parent(parent)
    , m_hwnd(hwnd)
{
    if (m_parent)
        m_parent->AddRef();
}

KmAccessibleObject::~KmAccessibleObject()
{
    if (m_parent)
        m_parent->Release();
}

bool KmAccessibleObject::isValid() const
{
    return m_accessible && m_accessible->isValid();
}

bool KmAccessibleObject::childIndex(const VARIANT& childId, int* index) const
{
    if (childId.vt != VT_I4)
        return false;
    const LONG id = childId.lVal;
    if (id < 0 || id > m_accessible->childCount())
        return false;
    *index = static_cast<int>(id);
    return true;
}

KmAccessibleObject* KmAccessibleObject::childObject(int index)
{
    KmAccessiblePtr child = m_accessible->child(index);
    return child ? create(std::move(child), this, m_hwnd) : nullptr;
}

void KmAccessibleObject::toVariant(KmAccessiblePtr target, VARIANT* out)
{
    VariantInit(out);
    if (!target)
        return;
    if (target->object() == m_accessible->object()) {
        setInt(out, CHILDID_SELF);
        return;
    }
    const int index = m_accessible->indexOfChild(target.get());
    KmAccessibleObject* object = create(std::move(target), index > 0 ? this : nullptr, m_hwnd);
    if (!object)
        return;
    out->vt = VT_DISPATCH;
    out->pdispVal = static_cast<IAccessible*>(object);
}

// ---- IUnknown --------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE KmAccessibleObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE KmAccessibleObject::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE KmAccessibleObject::Release()
{
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ---- IDispatch -------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE KmAccessibleObject::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = dispatchIdOf(names[i]);
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                                     VARIANT* result, EXCEPINFO*, UINT*)
{
    // Late-bound clients read the properties; the methods with out parameters are reached
    // through the interface itself.
    if (!(flags & DISPATCH_PROPERTYGET) || !result)
        return DISP_E_MEMBERNOTFOUND;
    VARIANT self;
    setInt(&self, CHILDID_SELF);
    const VARIANT childId = parameters && parameters->cArgs >= 1 && parameters->rgvarg ? parameters->rgvarg[0] : self;
    VariantInit(result);
    BSTR text = nullptr;
    HRESULT status = DISP_E_MEMBERNOTFOUND;
    switch (id) {
    case -5001: {
        LONG count = 0;
        status = get_accChildCount(&count);
        setInt(result, count);
        return status;
    }
    case -5003:
        status = get_accName(childId, &text);
        break;
    case -5004:
        status = get_accValue(childId, &text);
        break;
    case -5005:
        status = get_accDescription(childId, &text);
        break;
    case -5006:
        return get_accRole(childId, result);
    case -5007:
        return get_accState(childId, result);
    case -5008:
        status = get_accHelp(childId, &text);
        break;
    case -5010:
        status = get_accKeyboardShortcut(childId, &text);
        break;
    case -5013:
        status = get_accDefaultAction(childId, &text);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    result->vt = VT_BSTR;
    result->bstrVal = text;
    return status;
}

// ---- IAccessible -----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accParent(IDispatch** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!isValid())
        return E_FAIL;
    if (m_parent) {
        m_parent->AddRef();
        *parent = static_cast<IAccessible*>(m_parent);
        return S_OK;
    }
    // The root's parent is the native window's own object.
    const KmAccessibleBridge::CreateStdAccessibleObjectFunction make = KmAccessibleBridge::createStdAccessibleObject();
    if (m_hwnd && make && SUCCEEDED(make(m_hwnd, OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent))))
        return S_OK;
    *parent = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accChildCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    if (!isValid())
        return E_FAIL;
    *count = m_accessible->childCount();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accChild(VARIANT childId, IDispatch** child)
{
    if (!child)
        return E_POINTER;
    *child = nullptr;
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index) || index == 0)
        return E_INVALIDARG;
    KmAccessibleObject* object = childObject(index);
    if (!object)
        return E_INVALIDARG;
    *child = static_cast<IAccessible*>(object);
    return S_OK;
}

HRESULT KmAccessibleObject::text(const VARIANT& childId, int kind, BSTR* out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    const KmString value = m_accessible->text(kind, index);
    if (value.isEmpty())
        return S_FALSE;
    *out = toBstr(value);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accName(VARIANT childId, BSTR* name)
{
    return text(childId, KmAccessibleInterface::Name, name);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accValue(VARIANT childId, BSTR* value)
{
    return text(childId, KmAccessibleInterface::Value, value);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accDescription(VARIANT childId, BSTR* description)
{
    return text(childId, KmAccessibleInterface::Description, description);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accHelp(VARIANT childId, BSTR* help)
{
    return text(childId, KmAccessibleInterface::Help, help);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accKeyboardShortcut(VARIANT childId, BSTR* shortcut)
{
    return text(childId, KmAccessibleInterface::KeyboardShortcut, shortcut);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accRole(VARIANT childId, VARIANT* role)
{
    if (!role)
        return E_POINTER;
    VariantInit(role);
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    setInt(role, m_accessible->role(index));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accState(VARIANT childId, VARIANT* state)
{
    if (!state)
        return E_POINTER;
    VariantInit(state);
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    setInt(state, static_cast<LONG>(m_accessible->state(index)));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accHelpTopic(BSTR* helpFile, VARIANT, LONG* topic)
{
    if (helpFile)
        *helpFile = nullptr;
    if (topic)
        *topic = -1;
    return isValid() ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accFocus(VARIANT* childId)
{
    if (!childId)
        return E_POINTER;
    VariantInit(childId);
    if (!isValid())
        return E_FAIL;
    toVariant(m_accessible->navigate(KmAccessibleInterface::FocusChild, 0), childId);
    if (childId->vt == VT_EMPTY && (m_accessible->state(0) & KmAccessibleInterface::Focused))
        setInt(childId, CHILDID_SELF);
    return childId->vt == VT_EMPTY ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accSelection(VARIANT* childIds)
{
    if (!childIds)
        return E_POINTER;
    VariantInit(childIds);
    if (!isValid())
        return E_FAIL;
    // The first selected child; nothing in this library marks children selected.
    const int count = m_accessible->childCount();
    for (int index = 1; index <= count; ++index) {
        if (m_accessible->state(index) & KmAccessibleInterface::Selected) {
            KmAccessibleObject* object = childObject(index);
            if (!object)
                break;
            childIds->vt = VT_DISPATCH;
            childIds->pdispVal = static_cast<IAccessible*>(object);
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::get_accDefaultAction(VARIANT childId, BSTR* action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    const KmString name = m_accessible->actionText(KmAccessibleInterface::DefaultAction, KmAccessibleInterface::Name, index);
    if (name.isEmpty())
        return S_FALSE;
    *action = toBstr(name);
    return *action ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::accSelect(LONG, VARIANT)
{
    return isValid() ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                                          VARIANT childId)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    *left = *top = *width = *height = 0;
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    const KmRect area = m_accessible->rect(index);
    if (area.isEmpty())
        return S_OK;
    *left = area.left();
    *top = area.top();
    *width = area.width();
    *height = area.height();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::accNavigate(LONG direction, VARIANT start, VARIANT* end)
{
    if (!end)
        return E_POINTER;
    VariantInit(end);
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(start, &index))
        return E_INVALIDARG;
    const int count = m_accessible->childCount();
    int target = -1;
    switch (direction) {
    case NAVDIR_FIRSTCHILD:
        if (index == 0 && count > 0)
            target = 1;
        break;
    case NAVDIR_LASTCHILD:
        if (index == 0 && count > 0)
            target = count;
        break;
    case NAVDIR_NEXT:
    case NAVDIR_PREVIOUS: {
        const int step = direction == NAVDIR_NEXT ? 1 : -1;
        if (index > 0) {
            if (index + step >= 1 && index + step <= count)
                target = index + step;
            break;
        }
        // This object among its parent's children.
        if (!m_parent || !m_parent->isValid())
            break;
        const int own = m_parent->m_accessible->indexOfChild(m_accessible.get());
        const int siblings = m_parent->m_accessible->childCount();
        if (own < 1 || own + step < 1 || own + step > siblings)
            break;
        KmAccessibleObject* sibling = m_parent->childObject(own + step);
        if (!sibling)
            break;
        end->vt = VT_DISPATCH;
        end->pdispVal = static_cast<IAccessible*>(sibling);
        return S_OK;
    }
    case NAVDIR_UP:
    case NAVDIR_DOWN:
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT: {
        // NAVDIR_* numbers are not relation bits (NAVDIR_UP is 1, the bit of the object
        // itself): each direction is translated, never passed on as a number.
        static const std::uint32_t kDirections[] = {KmAccessibleInterface::Up, KmAccessibleInterface::Down,
                                                    KmAccessibleInterface::Left, KmAccessibleInterface::Right};
        KmAccessibleObject* neighbour = spatialNeighbour(index, kDirections[direction - NAVDIR_UP]);
        if (!neighbour)
            return S_FALSE;
        end->vt = VT_DISPATCH;
        end->pdispVal = static_cast<IAccessible*>(neighbour);
        return S_OK;
    }
    default:
        break;
    }
    if (target < 1)
        return S_FALSE;
    KmAccessibleObject* object = childObject(target);
    if (!object)
        return S_FALSE;
    end->vt = VT_DISPATCH;
    end->pdispVal = static_cast<IAccessible*>(object);
    return S_OK;
}

KmAccessibleObject* KmAccessibleObject::spatialNeighbour(int index, std::uint32_t direction)
{
    // The siblings are the children of the object that lists the start: this object for
    // one of its children, else the object this one was reached from.
    KmAccessibleObject* container = this;
    int from = index;
    if (index == 0) {
        if (!m_parent || !m_parent->isValid())
            return nullptr;
        container = m_parent;
        from = m_parent->m_accessible->indexOfChild(m_accessible.get());
        if (from < 1)
            return nullptr;
    }
    const int count = container->m_accessible->childCount();
    std::vector<KmRect> places;
    places.reserve(std::size_t(count > 0 ? count : 0));
    for (int i = 1; i <= count; ++i)
        places.push_back(container->m_accessible->rect(i));
    const int nearest = KmAccessibleInterface::nearestInDirection(places, from - 1, direction);
    return nearest < 0 ? nullptr : container->childObject(nearest + 1);
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::accHitTest(LONG x, LONG y, VARIANT* childId)
{
    if (!childId)
        return E_POINTER;
    VariantInit(childId);
    if (!isValid())
        return E_FAIL;
    const int index = m_accessible->childAt(static_cast<int>(x), static_cast<int>(y));
    if (index < 0)
        return S_FALSE;
    if (index == 0) {
        setInt(childId, CHILDID_SELF);
        return S_OK;
    }
    KmAccessibleObject* object = childObject(index);
    if (!object)
        return S_FALSE;
    childId->vt = VT_DISPATCH;
    childId->pdispVal = static_cast<IAccessible*>(object);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::accDoDefaultAction(VARIANT childId)
{
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    if (index > 0) {
        const KmAccessiblePtr child = m_accessible->child(index);
        const bool done = child && child->doAction(KmAccessibleInterface::DefaultAction, 0);
        return done ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    // The action is queued; this call returns before it runs.
    return m_accessible->doAction(KmAccessibleInterface::DefaultAction, 0) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::put_accName(VARIANT, BSTR)
{
    return isValid() ? DISP_E_MEMBERNOTFOUND : E_FAIL;
}

HRESULT STDMETHODCALLTYPE KmAccessibleObject::put_accValue(VARIANT childId, BSTR value)
{
    if (!isValid())
        return E_FAIL;
    int index = 0;
    if (!childIndex(childId, &index))
        return E_INVALIDARG;
    const int length = value ? static_cast<int>(SysStringLen(value)) : 0;
    if (!m_accessible->setText(KmAccessibleInterface::Value, index, KmString(value ? value : L"", length)))
        return E_ACCESSDENIED;
    return S_OK;
}
