// What an item holds beyond its common fields: made at the size its form
// needs, a text's characters in the same block.
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "plan/picture/plan_items.h"

namespace talvo::picture {

namespace {

// Whether two numbers are the same to the bit (-0 is not 0): a setter that
// changes nothing makes no extra.
bool Same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A text's block with room for its characters, and for a look of its own
// when it has one.
PlanItemText* MakeText(std::string_view chars, bool ownLook = false) {
    // One allocation holds the object and then the bytes of the characters: five characters take
    // five bytes beyond the object, with no terminator, so `length` alone says where they end.
    // Memory from plain operator new is why FreeExtra cannot use a delete expression on a text.
    void* room = ::operator new((ownLook ? sizeof(PlanItemOwnLookText) : sizeof(PlanItemText)) + chars.size());
    PlanItemText* text = ownLook ? new (room) PlanItemOwnLookText() : new (room) PlanItemText();
    // Stands in `look` where the index of a shared look would be; the code below tells the two
    // kinds of text apart by it.
    if (ownLook) text->look = PlanItemText::kOwnLook;
    text->length = std::uint32_t(chars.size());
    // An empty view may hold no address at all, which memcpy must not see.
    if (!chars.empty()) std::memcpy(text->Chars(), chars.data(), chars.size());
    return text;
}

// `was`'s text with other characters, or with room for its own look or
// not; its alignment, and its look when that is held the same way, kept.
PlanItemText* RemakeText(const PlanItemText& was, std::string_view chars, bool ownLook) {
    PlanItemText* made = MakeText(chars, ownLook);
    made->hAlign = was.hAlign;
    made->vAlign = was.vAlign;
    // When the way of holding changes, neither this copy nor the next applies, and the caller must
    // set the look itself, as HoldLook does.
    if (!ownLook && was.look != PlanItemText::kOwnLook) made->look = was.look;
    if (ownLook && was.look == PlanItemText::kOwnLook)
        static_cast<PlanItemOwnLookText*>(made)->own = static_cast<const PlanItemOwnLookText&>(was).own;
    return made;
}

}  // namespace

// The caller owns the copy. A text is remade rather than copy-constructed, because its characters
// lie beyond the object, where a copy constructor does not reach.
PlanItemExtra* PlanItem::CopyExtra(const PlanItemExtra& extra) {
    switch (extra.form) {
    case PlanItemExtra::Form::Curve:
        return new PlanItemCurve(static_cast<const PlanItemCurve&>(extra));
    case PlanItemExtra::Form::Text: {
        const auto& text = static_cast<const PlanItemText&>(extra);
        return RemakeText(text, {text.Chars(), text.length}, text.look == PlanItemText::kOwnLook);
    }
    case PlanItemExtra::Form::Whole:
        break;
    }
    return new PlanItemWhole(static_cast<const PlanItemWhole&>(extra));
}

// Each form must be freed as the type it was made as, so `form` picks the cast; null is allowed.
void PlanItem::FreeExtra(PlanItemExtra* extra) noexcept {
    if (!extra) return;
    switch (extra->form) {
    case PlanItemExtra::Form::Curve:
        delete static_cast<PlanItemCurve*>(extra);
        return;
    case PlanItemExtra::Form::Text:
        static_cast<PlanItemText*>(extra)->~PlanItemText();
        ::operator delete(extra);
        return;
    case PlanItemExtra::Form::Whole:
        delete static_cast<PlanItemWhole*>(extra);
        return;
    }
}

// Turns the extra into the form that has room for everything, carrying over what the smaller form
// held. No setter here goes back to a smaller form afterwards.
PlanItemWhole& PlanItem::WholeToSet() {
    if (extra_ && extra_->form == PlanItemExtra::Form::Whole) return *static_cast<PlanItemWhole*>(extra_);
    auto whole = std::make_unique<PlanItemWhole>();
    if (extra_) {
        whole->hAlign = extra_->hAlign;
        whole->vAlign = extra_->vAlign;
        if (extra_->form == PlanItemExtra::Form::Curve) {
            whole->curve = static_cast<const PlanItemCurve*>(extra_)->curve;
        } else {
            const auto* text = static_cast<const PlanItemText*>(extra_);
            whole->look = text->LookRef();
            whole->text.assign(text->Chars(), text->length);
        }
    }
    // Freed only now, since the characters were read from it; had a copy thrown earlier, the item
    // would still hold its old extra.
    FreeExtra(extra_);
    extra_ = whole.release();
    return *static_cast<PlanItemWhole*>(extra_);
}

// No extra becomes a curve, a curve is used as it is, and a text widens to the whole form so that
// its characters survive.
PlanItemExtra::Curve& PlanItem::CurveToSet() {
    if (!extra_) extra_ = new PlanItemCurve();
    if (extra_->form == PlanItemExtra::Form::Curve) return static_cast<PlanItemCurve*>(extra_)->curve;
    return WholeToSet().curve;
}

void PlanItem::SetLook(const PlanItemExtra::Look& look) {
    const PlanItemExtra::Look& was = LookOf();
    if (Same(was.height, look.height) && Same(was.rotation, look.rotation) &&
        Same(was.widthFactor, look.widthFactor) && Same(was.pitch, look.pitch) && Same(was.fitWidth, look.fitWidth))
        return;
    HoldLook(look, true);
}

// Keeps a look as an index into the shared table when ShareLook gives one, else inside the text's
// own block. With `add` false only a look already in the table is shared.
void PlanItem::HoldLook(const PlanItemExtra::Look& look, bool add) {
    if (extra_ && extra_->form != PlanItemExtra::Form::Text) {
        WholeToSet().look = look;
        return;
    }
    if (!extra_) extra_ = MakeText({});
    auto* text = static_cast<PlanItemText*>(extra_);
    const std::optional<std::uint32_t> shared = ShareLook(look, add);
    // True when the block has the wrong layout: an index was found but the text has its own look
    // (true == true), or none was found but the text holds an index (false == false).
    if (shared.has_value() == (text->look == PlanItemText::kOwnLook)) {
        // Held the other way from now on.
        PlanItemText* made = RemakeText(*text, {text->Chars(), text->length}, !shared);
        FreeExtra(extra_);
        extra_ = text = made;
    }
    if (shared)
        text->look = *shared;
    else
        static_cast<PlanItemOwnLookText*>(text)->own = look;
}

// Alignment is common to all forms, so any extra serves; an empty text is made only when there is
// none.
PlanItemExtra& PlanItem::AlignToSet() {
    if (!extra_) extra_ = MakeText({});
    return *extra_;
}

void PlanItem::SetRadius(double v) {
    if (!Same(Radius(), v)) CurveToSet().radius = v;
}
void PlanItem::SetStartAngle(double v) {
    if (!Same(StartAngle(), v)) CurveToSet().startAngle = v;
}
void PlanItem::SetEndAngle(double v) {
    if (!Same(EndAngle(), v)) CurveToSet().endAngle = v;
}
// The changed look is not added to the table, whose entries are never removed: setting height and
// then rotation would otherwise leave the half-set look there for good.
void PlanItem::SetLookField(double PlanItemExtra::Look::*field, double v) {
    if (Same(LookOf().*field, v)) return;
    PlanItemExtra::Look look = LookOf();
    look.*field = v;
    HoldLook(look, false);
}
void PlanItem::SetHeight(double v) { SetLookField(&PlanItemExtra::Look::height, v); }
void PlanItem::SetRotation(double v) { SetLookField(&PlanItemExtra::Look::rotation, v); }
void PlanItem::SetWidthFactor(double v) { SetLookField(&PlanItemExtra::Look::widthFactor, v); }
void PlanItem::SetPitch(double v) { SetLookField(&PlanItemExtra::Look::pitch, v); }
void PlanItem::SetFitWidth(double v) { SetLookField(&PlanItemExtra::Look::fitWidth, v); }
// Kept in 8 bits, so `v` must lie within -128 to 127.
void PlanItem::SetHAlign(int v) {
    if (HAlign() != v) AlignToSet().hAlign = std::int8_t(v);
}
void PlanItem::SetVAlign(int v) {
    if (VAlign() != v) AlignToSet().vAlign = std::int8_t(v);
}

void PlanItem::SetText(std::string_view text) {
    if (Text() == text) return;
    if (extra_ && extra_->form != PlanItemExtra::Form::Text) {
        WholeToSet().text.assign(text);
        return;
    }
    // The characters follow the text's look: made anew at their length.
    const auto* was = static_cast<const PlanItemText*>(extra_);
    // Made before the old block is freed, so `text` may even be a view of this item's own
    // characters.
    PlanItemText* made = was ? RemakeText(*was, text, was->look == PlanItemText::kOwnLook) : MakeText(text);
    FreeExtra(extra_);
    extra_ = made;
}

// Only the whole form has room for ring ends, so clearing ends that are already empty must not
// widen the item.
void PlanItem::SetRingEnds(std::vector<std::uint32_t> ends) {
    if (ends.empty() && RingEnds().empty()) return;
    WholeToSet().ringEnds = std::move(ends);
}

void PlanItem::SetInstance(std::shared_ptr<const PlanInstance> instance) {
    if (!instance && !Instance()) return;
    WholeToSet().instance = std::move(instance);
}

}  // namespace talvo::picture
