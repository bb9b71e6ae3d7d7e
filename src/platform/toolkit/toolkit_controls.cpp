// The portable controls: their state, the peer notifications and the user
// actions that run their events.
#include <algorithm>
#include <cstdlib>

#include "platform/ascii_case.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_host.h"

// Keeps the portable state of the controls and tells their native peers when it changes. A setter
// stores the new value first and then calls Changed, which hands the kind of change to the peer if
// one is attached, so the peer can read finished state back. User input arrives through actions
// such as Click, Scroll and Select, which check or limit it and run the event handlers inside the
// application's Guard. A memo's scroll position is the exception: it lives in the peer, and
// without a peer the queries answer 0.
void TBitmap::SetPixels(int width, int height, std::vector<uint32_t> pixels) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    if (OnChange) OnChange();
}

// ---- TControl ---------------------------------------------------------------

TControl::TControl(TForm& owner, TControlKind kind, std::string name)
    : owner_(owner), kind_(kind), name_(std::move(name)), font_(owner.Font) {
    // Creation order matters: the form creates peers and aligns controls in the order they were
    // inserted.
    owner_.Insert(*this);
}

TControl::~TControl() {
    // The peer holds a reference to this control, so it goes while the control is still intact;
    // the form then drops its pointers.
    peer_.reset();
    owner_.Remove(*this);
}

TApplication& TControl::Application() const { return owner_.Application(); }

void TControl::Changed(TChange what) {
    // Until the form is added to the application there is no peer, so changes are only stored.
    if (peer_) peer_->Changed(what);
}

void TControl::AttachPeer(std::unique_ptr<TControlPeer> peer) { peer_ = std::move(peer); }

void TControl::SetBounds(int left, int top, int width, int height) {
    // Realign calls this for each aligned control it places, so unchanged bounds must not reach
    // the peer.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TChange::Bounds);
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    // The whole form is laid out again, since one control's alignment decides the room left for
    // others. Setting None leaves the control where it last stood.
    owner_.Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Changed(TChange::Visible);
    // Realign skips hidden controls: in a form 300 high, hiding a bottom strip of 40 lets the
    // client control grow from 260 to 300.
    if (align_ != TAlign::None) owner_.Realign();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed(TChange::Enabled);
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed(TChange::Caption);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    Changed(TChange::Font);
}

void TControl::SetColor(TColor color) {
    color_ = color;
    Changed(TChange::Color);
}

void TControl::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Changed(TChange::Color);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    Changed(TChange::Hint);
}

void TControl::SetShowHint(bool show) {
    showHint_ = show;
    Changed(TChange::Hint);
}

void TControl::SetCursor(TControlCursor cursor) {
    cursor_ = cursor;
    Changed(TChange::Cursor);
}

void TControl::Click() {
    if (!enabled_ || !visible_ || !OnClick) return;
    // A std::exception from the handler ends in the application's error dialog instead of reaching
    // the peer that reported the click.
    Application().Guard([this] { OnClick(*this); });
}

// ---- TLabel, TImage ------------------------------------------------------------

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Changed(TChange::Caption);
}

TImage::TImage(TForm& owner, std::string name) : TControl(owner, TControlKind::Image, std::move(name)) {
    // Changing the pixels directly through the bitmap thus reaches the peer too, without a call to
    // the image.
    picture_.OnChange = [this] { Changed(TChange::Picture); };
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    Changed(TChange::Picture);
}

void TImage::LoadFromFile(const std::string& fileName) {
    // Decode into a scratch bitmap so a failure leaves the picture as it was.
    TBitmap loaded;
    Application().Host().LoadPictureFile(fileName, loaded);
    picture_.Assign(loaded);
}

// ---- TMemo ------------------------------------------------------------------------

// A memo's peer is a TMemoPeer by the host's contract, or none.
TMemoPeer* TMemo::MemoPeer() const { return static_cast<TMemoPeer*>(Peer()); }

void TMemo::LoadFromStream(TStream& stream) {
    lines_.LoadFromStream(stream);
    Changed(TChange::Lines);
}

void TMemo::SetText(const std::string& text) {
    lines_.SetText(text);
    Changed(TChange::Lines);
}

int TMemo::DisplayedLineCount() const {
    TMemoPeer* peer = MemoPeer();
    return peer ? peer->DisplayedLineCount() : 0;
}

int TMemo::VisibleLineCount() const {
    TMemoPeer* peer = MemoPeer();
    return peer ? peer->VisibleLineCount() : 0;
}

int TMemo::TopLine() const {
    TMemoPeer* peer = MemoPeer();
    return peer ? peer->TopLine() : 0;
}

void TMemo::SetTopLine(int line) {
    TMemoPeer* peer = MemoPeer();
    if (!peer) return;
    // The view goes no further down than to show the last line at its bottom.
    const int last = std::max(peer->DisplayedLineCount() - peer->VisibleLineCount(), 0);
    // With 50 displayed and 20 visible lines the last top line is 30, so a request for 45 gives
    // 30. A text shorter than the view stays at 0.
    line = std::clamp(line, 0, last);
    if (line != peer->TopLine()) peer->ScrollTo(line);
}

void TMemo::ScrollView(TScrollCode code) {
    // At least one line, so paging still moves when the view is too low to show a whole line.
    const int page = std::max(VisibleLineCount(), 1);
    const int top = TopLine();
    switch (code) {
    case TScrollCode::LineUp: SetTopLine(top - 1); break;
    case TScrollCode::LineDown: SetTopLine(top + 1); break;
    case TScrollCode::PageUp: SetTopLine(top - page); break;
    case TScrollCode::PageDown: SetTopLine(top + page); break;
    case TScrollCode::Top: SetTopLine(0); break;
    // The count lies past the last allowed top line; SetTopLine brings it back into range.
    case TScrollCode::Bottom: SetTopLine(DisplayedLineCount()); break;
    default: break;
    }
}

void TMemo::Scroll(TScrollCode code) {
    // Comparing the top line before and after keeps OnScroll quiet when the view is already at its
    // end. ScrollView alone moves the view without running the event.
    const int before = TopLine();
    ScrollView(code);
    if (TopLine() != before) ViewMoved();
}

void TMemo::Wheel(int lines) {
    const int before = TopLine();
    SetTopLine(before + lines);
    if (TopLine() != before) ViewMoved();
}

void TMemo::ViewMoved() {
    if (OnScroll) Application().Guard([this] { OnScroll(*this); });
}

// ---- TScrollBar -------------------------------------------------------------------

void TScrollBar::SetParams(int position, int min, int max) {
    // Checked before anything is stored, so a refused call leaves the bar unchanged; std::clamp
    // also needs min not above max.
    if (max < min || max < pageSize_) throw EInvalidOperation(SScrollBarRange);
    position = std::clamp(position, min, max);
    const bool rangeChanged = min != min_ || max != max_;
    const bool positionChanged = position != position_;
    min_ = min;
    max_ = max;
    position_ = position;
    // All three values are stored by now, so a peer reading them on the first notice sees a
    // consistent set.
    if (rangeChanged) Changed(TChange::Range);
    if (positionChanged) Changed(TChange::Position);
}

void TScrollBar::SetPageSize(int pageSize) {
    // A page may cover at most the whole range: with 0 to 99, 100 is accepted and 101 raises.
    if (pageSize < 0 || pageSize > max_ - min_ + 1) throw EInvalidOperation(SScrollBarRange);
    pageSize_ = pageSize;
    Changed(TChange::Range);
}

void TScrollBar::Wheel(int lines) {
    // Each line is a separate Scroll, so OnScroll runs once per line: Wheel(-3) makes three LineUp
    // steps.
    for (int i = 0; i < std::abs(lines); ++i) Scroll(lines > 0 ? TScrollCode::LineDown : TScrollCode::LineUp);
}

void TScrollBar::Scroll(TScrollCode code, int trackPos) {
    if (!Enabled()) return;
    int position = position_;
    switch (code) {
    case TScrollCode::LineUp: position -= SmallChange; break;
    case TScrollCode::LineDown: position += SmallChange; break;
    case TScrollCode::PageUp: position -= LargeChange; break;
    case TScrollCode::PageDown: position += LargeChange; break;
    case TScrollCode::Position:
    case TScrollCode::Track: position = trackPos; break;
    case TScrollCode::Top: position = min_; break;
    case TScrollCode::Bottom: position = max_; break;
    case TScrollCode::EndScroll: break;
    }
    // The highest position is the one where the last page begins: 0 to 99 with a page of 10 stops
    // at 90. A page of 0 or 1 allows max itself.
    position = std::clamp(position, min_, std::max(min_, max_ - std::max(pageSize_ - 1, 0)));
    // The handler runs before the new position is stored, so the bar still reports the old one
    // meanwhile. EndScroll runs it too, though it moves nothing.
    if (OnScroll) Application().Guard([&] { OnScroll(*this, code, position); });
    SetPosition(position);
}

// ---- TProgressBar -----------------------------------------------------------------

void TProgressBar::SetRange(int min, int max) {
    min_ = min;
    // A max below min is raised to min, so SetRange(10, 5) gives 10 to 10 and the clamp below
    // stays valid.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    // The position may have moved as well; it gets no notice of its own.
    Changed(TChange::Range);
}

void TProgressBar::SetPosition(int position) {
    position = std::clamp(position, min_, max_);
    if (position == position_) return;
    position_ = position;
    Changed(TChange::Position);
}

// ---- TDriveComboBox ---------------------------------------------------------------

void TDriveComboBox::Realized() {
    // Filled here rather than in the constructor, as AddForm calls this once the peer is attached
    // and can show the items.
    items_ = Application().Host().DriveEntries();
    itemIndex_ = -1;
    drive_ = 0;
    // The box starts on drive C when there is one, else on its first entry.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].empty() && LowerAscii(items_[i][0]) == 'c') itemIndex_ = static_cast<int>(i);
    if (itemIndex_ < 0 && !items_.empty()) itemIndex_ = 0;
    // With no entries the index stays -1 and the drive 0. OnChange does not run for this first
    // choice.
    if (itemIndex_ >= 0 && !items_[static_cast<size_t>(itemIndex_)].empty())
        drive_ = LowerAscii(items_[static_cast<size_t>(itemIndex_)][0]);
    Changed(TChange::Items);
}

// Goes through Select, so a new drive runs OnChange as a user's choice does. A letter without an
// entry leaves the selection alone.
void TDriveComboBox::SetDrive(char letter) {
    letter = LowerAscii(letter);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].empty() && LowerAscii(items_[i][0]) == letter) {
            Select(static_cast<int>(i));
            return;
        }
    }
}

void TDriveComboBox::Select(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size()) || items_[static_cast<size_t>(index)].empty()) return;
    const char drive = LowerAscii(items_[static_cast<size_t>(index)][0]);
    // Entry and drive are compared separately: moving between two entries of the same letter
    // updates the peer but does not run OnChange.
    if (index != itemIndex_) {
        itemIndex_ = index;
        Changed(TChange::ItemIndex);
    }
    if (drive == drive_) return;
    // Stored before the event, so the handler already sees the new drive.
    drive_ = drive;
    if (OnChange) Application().Guard([this] { OnChange(*this); });
}

// ---- TMediaPlayer -----------------------------------------------------------------

TMediaPlayerPeer& TMediaPlayer::Device() const {
    // A TMediaPlayerPeer by the host's contract, or none.
    auto* device = static_cast<TMediaPlayerPeer*>(Peer());
    // Every command passes through here, so even Close raises when the player has no peer.
    if (!device) throw EMCIDeviceError("No media device is available");
    return *device;
}

void TMediaPlayer::Open() { Device().Open(FileName); }
void TMediaPlayer::Play() { Device().Play(); }
void TMediaPlayer::Stop() { Device().Stop(); }
void TMediaPlayer::Close() { Device().Close(); }
