#pragma once

#include <string>

// A client's own value for a Custom row of the property grid: its text, and an edit action behind the
// row's button. Reference counted; the object deletes itself with its last reference.
class IPropertyCustomValue {
public:
    // Keeps the first place of the interface (an implementation's destructor); the grid never calls it.
    virtual ~IPropertyCustomValue() {}
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual std::string ToText() = 0;
    virtual void FromText(const char* text) = 0;
    virtual bool HasButton() = 0;
    virtual bool IsTextEditable() = 0;
    virtual void Edit() = 0;
};
