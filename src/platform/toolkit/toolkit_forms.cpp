// The portable forms and application object: creation order, alignment,
// closing, modal showing, the default error handling and the dialogs.
#include <algorithm>

#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_host.h"
#include "platform/volumes.h"

// ---- TForm --------------------------------------------------------------------------

TForm::TForm(TApplication& application, std::string name) : application_(application), name_(std::move(name)) {}

// The peer refers to the form, so it is destroyed before the form's members are.
TForm::~TForm() { peer_.reset(); }

void TForm::Insert(TControl& control) { controls_.push_back(&control); }

int TForm::Scaled(int designPixels) const {
    const int dpi = application_.Host().PixelsPerInch();
    // Rounded to the nearest pixel, halves away from zero.
    const long long scaled = static_cast<long long>(designPixels) * dpi;
    // Adding half of 96 rounds the division: 10 at 120 dpi is 12.5 and gives 13. Division
    // truncates towards zero, so negatives are rounded as positives and negated, -10 giving -13.
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

void TForm::Remove(TControl& control) {
    // Both lists hold plain pointers, which would dangle once the control is gone.
    std::erase(controls_, &control);
    std::erase(tabOrder_, &control);
}

// Controls with a set order come first, then the other tab stops in creation order: with A, B and
// C created and only C listed, the result is C, A, B.
std::vector<TControl*> TForm::TabOrder() const {
    std::vector<TControl*> order;
    for (TControl* control : tabOrder_)
        if (control->TabStop) order.push_back(control);
    for (TControl* control : controls_)
        if (control->TabStop && std::find(order.begin(), order.end(), control) == order.end()) order.push_back(control);
    return order;
}

void TForm::Changed(TChange what) {
    if (peer_) peer_->Changed(what);
}

void TForm::AttachPeer(std::unique_ptr<TControlPeer> peer) { peer_ = std::move(peer); }

void TForm::SetPosition(int left, int top) {
    left_ = left;
    top_ = top;
    Changed(TChange::Bounds);
}

void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    Changed(TChange::Bounds);
    // Aligned controls depend on the client size, so each change lays them out again.
    Realign();
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TChange::Caption);
}

// Bottom strips stack upwards in creation order, the first one lowest: in a height of 300, strips
// of 20 and 40 start at 280 and 240.
void TForm::Realign() {
    int bottom = clientHeight_;
    for (TControl* control : controls_) {
        if (control->Align() != TAlign::Bottom || !control->Visible()) continue;
        bottom -= control->Height();
        control->SetBounds(0, bottom, clientWidth_, control->Height());
    }
    // A second pass, because the client area is known only after all strips are placed. Several
    // client controls get the same rectangle, and its height stops at 0 when the strips fill the
    // form.
    for (TControl* control : controls_) {
        if (control->Align() != TAlign::Client || !control->Visible()) continue;
        control->SetBounds(0, 0, clientWidth_, std::max(bottom, 0));
    }
}

void TForm::Show() {
    if (visible_) return;
    // Set before OnShow, so a handler that calls Show again returns at once.
    visible_ = true;
    Changed(TChange::Visible);
    if (OnShow) application_.Guard([this] { OnShow(*this); });
}

void TForm::Hide() {
    if (!visible_) return;
    visible_ = false;
    // Tells a ShowModal still in its Show call that the form was already dismissed.
    modal_ = false;
    Changed(TChange::Visible);
}

void TForm::Minimize() {
    windowState_ = TWindowState::Minimized;
    Changed(TChange::WindowState);
}

void TForm::Close() {
    // Hide is the default, so a form without a handler just disappears. Free ends the same way
    // here; the application keeps owning the form.
    TCloseAction action = TCloseAction::Hide;
    if (OnClose) application_.Guard([&] { OnClose(*this, action); });
    switch (action) {
    case TCloseAction::None: return;
    case TCloseAction::Minimize: Minimize(); return;
    case TCloseAction::Hide:
    case TCloseAction::Free: break;
    }
    // Reached only when the form really closes, so minimizing or refusing to close the main form
    // keeps the program running.
    if (application_.MainForm() == this) application_.Terminate();
    Hide();
}

void TForm::ShowModal() {
    // Set before Show because OnShow may close the form, which clears it again; the modal loop is
    // then skipped.
    modal_ = true;
    Show();
    if (modal_ && !application_.Terminated()) application_.Host().RunModal(*this);
    Hide();
}

// ---- TApplication -----------------------------------------------------------------

TApplication::TApplication(TToolkitHost& host) : host_(host) {}

TApplication::~TApplication() {
    // The forms' own destroy handlers run while the whole form still exists.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        TForm& form = **it;
        // Newest form first, and all handlers finish before the first form is destroyed, so they
        // can still reach other forms. Guard keeps their std::exception errors from leaving the
        // destructor.
        if (form.OnDestroy) Guard([&] { form.OnDestroy(form); });
    }
    while (!forms_.empty()) forms_.pop_back();
}

std::string TApplication::ExeName() const { return host_.ExeName(); }

void TApplication::AddForm(std::unique_ptr<TForm> owned) {
    TForm& form = *owned;
    forms_.push_back(std::move(owned));
    // The form's peer is made before those of its controls.
    form.AttachPeer(host_.CreateFormPeer(form));
    for (TControl* control : form.Controls()) {
        control->AttachPeer(host_.CreatePeer(*control));
        // Follows AttachPeer, so what the control reports here reaches its own peer.
        control->Realized();
    }
    form.Realign();
    // Sent once all controls have had their peers attached; OnCreate comes last and finds the form
    // laid out.
    if (form.Peer()) form.Peer()->Changed(TChange::TabOrder);
    if (form.OnCreate) Guard([&] { form.OnCreate(form); });
}

void TApplication::Run() {
    // A handler such as OnCreate may already have ended the application; then no form is shown.
    if (terminated_) return;
    if (TForm* main = MainForm()) main->Show();
    host_.Run(*this);
}

void TApplication::Terminate() {
    // The flag outlasts the posted quit: Run and ShowModal check it before they start waiting.
    terminated_ = true;
    host_.PostQuit();
}

void TApplication::ProcessMessages() { host_.ProcessMessages(); }

void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

void TApplication::HandleException(const std::exception& error) {
    host_.ShowDialog(MainForm(), TDialog{TDialogKind::Exception, error.what(), Title, mbOK | mbIconError});
}

void TApplication::ShowMessage(const std::string& text) {
    host_.ShowDialog(MainForm(), TDialog{TDialogKind::Plain, text, Title, mbOK});
}

void TApplication::ShowError(const std::string& text) {
    host_.ShowDialog(MainForm(), TDialog{TDialogKind::Error, text, "Error", mbOK | mbIconError});
}

int TApplication::MessageBox(TForm* owner, const std::string& text, const std::string& caption, uint32_t flags) {
    return host_.ShowDialog(owner, TDialog{TDialogKind::System, text, caption, flags});
}

int TApplication::ShellOpen(TForm* owner, const std::string& file, const std::string& parameters,
                            const std::string& directory, int showCmd) {
    return host_.ShellOpen(owner, file, parameters, directory, showCmd);
}

// ---- TJpegLoader --------------------------------------------------------------------

void TJpegLoader::LoadFromStream(TStream& stream) {
    // Checked first, so the stream is not read when there is nowhere to put the picture.
    if (!Target) throw EInvalidGraphic("No target bitmap for the JPEG picture");
    // Decode into a scratch bitmap so a failure leaves the target as it was.
    TBitmap decoded;
    application_.Host().DecodeJpeg(stream, decoded);
    Target->Assign(decoded);
}

// The leading :: picks the free function; without it the member would call itself without end.
std::optional<uint64_t> TToolkitHost::FreeBytes(const std::string& folder) { return ::FreeBytes(folder); }
