// Property descriptors of UI components: where a value lives in a component, its kind, its
// flags, and how it converts to and from its text and script forms. One descriptor serves
// every component of a kind; the component owns the value.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "engine/core/string.h"

class UIComp;

// Flag bits of a descriptor.
enum : int32_t {
    UIVALUE_READ_ONLY = 0x01,      // shown, not edited, on the property screen
    UIVALUE_SAVED = 0x02,          // written to UI files
    UIVALUE_ALWAYS_SAVED = 0x04,   // written even when equal to the template's text
    UIVALUE_NEEDS_REFRESH = 0x08,  // a script change is followed by UIComp::Refresh
    UIVALUE_NOT_READ = 0x10,       // the attribute reader skips it
    UIVALUE_HIDDEN = 0x20,         // not listed on the property screen
    UIVALUE_NAME = 0x40,           // a script change is followed by UIComp::UpdateNameHash
    UIVALUE_TEXT = 0x80,           // a script change is followed by UIComp::UpdateText
    UIVALUE_DYNAMIC = 0x100        // written only with "save_dynamic_content_to_ui_xml"
};

// Value kind numbers (5 is not used).
enum UIValueKind : int32_t {
    UIVALUE_KIND_BOOLEAN = 0,
    UIVALUE_KIND_INTEGER = 1,
    UIVALUE_KIND_INTEGER2 = 2,
    UIVALUE_KIND_FLOAT = 3,
    UIVALUE_KIND_FLOAT2 = 4,
    UIVALUE_KIND_DOUBLE = 6,
    UIVALUE_KIND_COLOR = 7,
    UIVALUE_KIND_STRING = 8,
    UIVALUE_KIND_ENUMERATION = 9,
    UIVALUE_KIND_FLAGS = 10,
    UIVALUE_KIND_BITMAP = 11,
    UIVALUE_KIND_FONT = 12,
    UIVALUE_KIND_SOUND = 13,
    UIVALUE_KIND_EFFECT = 14,
    UIVALUE_KIND_MODEL = 15,
    UIVALUE_KIND_UICOMPONENT = 16,
    UIVALUE_KIND_SHADEREFFECT = 17,
    UIVALUE_KIND_FILE = 18
};

// Where a value lives: a locator generated per (class, field), so one descriptor serves every
// component of a kind and subclasses describe their own fields the same way.
//   UI_MEMBER(UICompRectangle, rectangle_width)
#define UI_MEMBER(Class, field) \
    (UIValueMember{&UIValueMember::Locate<Class, decltype(Class::field), &Class::field>})

struct UIValueMember {
    void* (*locate)(UIComp* comp);

    template <typename Class, typename Field, Field Class::*F>
    static void* Locate(UIComp* comp) {
        return &(static_cast<Class*>(comp)->*F);
    }
    template <typename T>
    T* In(UIComp* comp) const {
        return static_cast<T*>(locate(comp));
    }
    template <typename T>
    const T* In(const UIComp* comp) const {
        return static_cast<const T*>(locate(const_cast<UIComp*>(comp)));
    }
};

class UIValue {
public:
    UIValue(UIValueMember value_member, int32_t value_flags, int32_t value_kind)
        : member(value_member), flags(value_flags), kind(value_kind) {}
    virtual ~UIValue() = default;
    UIValue(const UIValue&) = delete;
    UIValue& operator=(const UIValue&) = delete;

    // A null String (text null) when there is no value.
    virtual String GetAsString(const UIComp* comp) const = 0;
    // Pushes the value; false (nothing pushed) for kinds without a script form.
    virtual bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const = 0;
    // Reads argument index; false (value unchanged) when it has the wrong type.
    virtual bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const = 0;
    // The text form as typed by people and scripts; String kinds resolve backslash escapes.
    virtual void SetFromString(UIComp* comp, const char* text) const = 0;
    // The text form as a UI file's reader hands it over: escapes are already resolved there,
    // so String kinds store it as it is; every other kind reads it as SetFromString does.
    virtual void SetFromFileText(UIComp* comp, const char* text) const { SetFromString(comp, text); }
    // Whether UIComp::WriteProperties escapes the written text (String only; File is written
    // as it is).
    virtual bool IsEscapedInFiles() const { return false; }
    // True only when both components (of the same kind) hold values that are certain to give
    // the same text form, found without making the texts; false says nothing either way.
    virtual bool HoldsSameValue(const UIComp* a, const UIComp* b) const {
        (void)a;
        (void)b;
        return false;
    }

    UIValueMember member;
    int32_t flags;
    int32_t kind;
};

class UIValueBoolean : public UIValue {
public:
    UIValueBoolean(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_BOOLEAN) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueInteger : public UIValue {
public:
    UIValueInteger(UIValueMember m, int32_t f, int32_t k = UIVALUE_KIND_INTEGER) : UIValue(m, f, k) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueInteger2 : public UIValue {
public:
    UIValueInteger2(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_INTEGER2) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueFloat : public UIValue {
public:
    UIValueFloat(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_FLOAT) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueFloat2 : public UIValue {
public:
    UIValueFloat2(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_FLOAT2) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueDouble : public UIValue {
public:
    UIValueDouble(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_DOUBLE) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

// Four floats r, g, b, a.
class UIValueColor : public UIValue {
public:
    UIValueColor(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_COLOR) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

class UIValueString : public UIValue {
public:
    UIValueString(UIValueMember m, int32_t f, int32_t k = UIVALUE_KIND_STRING) : UIValue(m, f, k) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
    void SetFromFileText(UIComp* comp, const char* text) const override;
    bool IsEscapedInFiles() const override { return true; }
};

// A file name: read as String, written to UI files without escaping.
class UIValueFile : public UIValueString {
public:
    UIValueFile(UIValueMember m, int32_t f) : UIValueString(m, f, UIVALUE_KIND_FILE) {}
    bool IsEscapedInFiles() const override { return false; }
};

// names: a static comma-separated list; element i names value i.
class UIValueEnumeration : public UIValueInteger {
public:
    UIValueEnumeration(UIValueMember m, int32_t f, const char* value_names)
        : UIValueInteger(m, f, UIVALUE_KIND_ENUMERATION), names(value_names) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    const char* names;
};

// names: a static comma-separated list; element i names bit i.
class UIValueFlags : public UIValueInteger {
public:
    UIValueFlags(UIValueMember m, int32_t f, const char* value_names)
        : UIValueInteger(m, f, UIVALUE_KIND_FLAGS), names(value_names) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    const char* names;
};

// Resources held by handle; their script form is their text form.
class UIValueResource : public UIValue {
public:
    UIValueResource(UIValueMember m, int32_t f, int32_t k) : UIValue(m, f, k) {}
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    // The same handle: the text form is read from the handle alone.
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

// dr_bitmap_t* member; set through UIComp::SetBitmap.
class UIValueBitmap : public UIValueResource {
public:
    UIValueBitmap(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_BITMAP) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};

// dr_font_t* member.
class UIValueFont : public UIValueResource {
public:
    UIValueFont(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_FONT) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};

// dr_sound_t* member.
class UIValueSound : public UIValueResource {
public:
    UIValueSound(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_SOUND) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};

// ParticleEffect* member.
class UIValueEffect : public UIValueResource {
public:
    UIValueEffect(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_EFFECT) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};

// Model* member.
class UIValueModel : public UIValueResource {
public:
    UIValueModel(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_MODEL) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};

// UIComp* member; resolved by name in the component's own screen.
class UIValueUIComponent : public UIValue {
public:
    UIValueUIComponent(UIValueMember m, int32_t f) : UIValue(m, f, UIVALUE_KIND_UICOMPONENT) {}
    String GetAsString(const UIComp* comp) const override;
    bool PushToScript(const UIComp* comp, HSQUIRRELVM vm) const override;
    bool SetFromScript(UIComp* comp, HSQUIRRELVM vm, SQInteger index) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
    bool HoldsSameValue(const UIComp* a, const UIComp* b) const override;
};

// ShaderEffect* member; only UI shader effects are found.
class UIValueShaderEffect : public UIValueResource {
public:
    UIValueShaderEffect(UIValueMember m, int32_t f) : UIValueResource(m, f, UIVALUE_KIND_SHADEREFFECT) {}
    String GetAsString(const UIComp* comp) const override;
    void SetFromString(UIComp* comp, const char* text) const override;
};
