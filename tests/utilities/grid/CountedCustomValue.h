// A client's custom value for tests: counts its references and records what the grid asks of it.
#pragma once

#include "utilities/IPropertyCustomValue.h"

#include <string>
#include <vector>

class CountedCustomValue : public IPropertyCustomValue {
public:
    explicit CountedCustomValue(std::string text = "custom", bool button = true, bool editable = false)
        : text_(std::move(text)), button_(button), editable_(editable) {}
    void AddRef() override { ++references; }
    // Tests keep the object on their stack: the count is only watched, never deletes.
    void Release() override { --references; }
    std::string ToText() override { return text_; }
    void FromText(const char* text) override { typed.push_back(text); }
    bool HasButton() override { return button_; }
    bool IsTextEditable() override { return editable_; }
    void Edit() override {
        ++edits;
        text_ = "edited " + std::to_string(edits);
    }

    int references = 0;
    int edits = 0;
    std::vector<std::string> typed;

private:
    std::string text_;
    bool button_;
    bool editable_;
};
