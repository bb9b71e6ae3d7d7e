// What screen readers hear of the controls the toolkit draws itself. The
// system's accessibility layer knows its own window classes; of ours it
// knows the window text (its name) and the state, not what the control is.
// The control's window answers the layer's request with the system's own
// object for it, of which only the role is ours: a button, a text, a link.
// Not for the standard controls, which the layer describes itself.
#include <oleacc.h>

#include <new>

#include "platform/toolkit/win32/toolkit_peer.h"

namespace {

// The system's object for the window, with the role given.
class TAccessibleControl final : public IAccessible {
public:
    // Takes over the caller's reference to standard without an AddRef, so the caller must not
    // release it once construction has succeeded. The pointer must not be null, as the destructor
    // and nearly every method use it unchecked.
    TAccessibleControl(IAccessible* standard, LONG role) : standard_(standard), role_(role) {}
    // Runs only through Release at count zero and gives back the one reference taken over in the
    // constructor.
    ~TAccessibleControl() { standard_->Release(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown in a single line, so one
        // pointer serves for all three ids.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // COM counts each pointer handed out; the caller owes a Release for this one.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    // The new count is kept in a local because the object may be gone after the delete; reading
    // references_ for the return value would then touch freed memory.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    // The ids given out here are the standard object's own numbers, so Invoke has to pass them to
    // that same object.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }

    // IAccessible: the role is ours, the rest the system's.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        // Only the control itself (VT_I4 holding CHILDID_SELF, which is 0) gets our role; a child
        // id such as 1, or a variant of another type, goes to the standard object.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return standard_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = role_;
        return S_OK;
    }
    // The standard object allocates the string and the caller frees it, so no copy is kept here;
    // its result code goes back unchanged too. The other text getters work the same way.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
        return standard_->get_accDefaultAction(child, text);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    // The role given changes nothing here: a control announced as a button still has just the
    // action that the standard object offers.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    // Writes go to the object that also answers get_accName, so no second state arises here that
    // could differ from it.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // Starts at 1 for the creator, who must end with Release and not with delete.
    LONG references_ = 1;
    IAccessible* standard_;
    LONG role_;
};

}  // namespace

// Answers a window's WM_GETOBJECT request for its client area. An empty result means that no
// answer was made and the request is still the caller's to handle. A new wrapper is built for each
// request, and none is kept between requests.
std::optional<LRESULT> AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, TAccessibleRole role) {
    // The object id is a 32-bit number, and OBJID_CLIENT is -4. In a 64-bit process lParam may
    // arrive as 0x00000000FFFFFFFC, which would not equal -4 without the cast to LONG.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return std::nullopt;
    // Indexed by the numeric value of TAccessibleRole, without a range check: value 0 gives the
    // push button, value 2 the link. The order must follow the enum, and a new role there needs
    // its entry here.
    static constexpr LONG kRoles[] = {ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_LINK,
                                      ROLE_SYSTEM_GRAPHIC};
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))))
        return std::nullopt;
    // Nothing may be thrown through the system's window procedure.
    auto* accessible = new (std::nothrow) TAccessibleControl(standard, kRoles[static_cast<int>(role)]);
    // With no wrapper made, nobody else would release the standard object.
    if (!accessible) {
        standard->Release();
        return std::nullopt;
    }
    // Takes a reference of its own for the client when it succeeds. On failure it returns an error
    // code, which goes back to the caller as the answer.
    const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
    // Drops the creator's reference. After a success the client's reference keeps the wrapper
    // alive; after a failure the count goes from 1 to 0 here, which deletes the wrapper and
    // releases the standard object with it.
    accessible->Release();
    return answer;
}
