// The class library's collection templates.
#pragma once

#include "afxwin.h"

#include <vector>

// A growable array of elements held by value.
template <class TYPE, class ARG_TYPE = const TYPE&> class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // -1 for an empty array, so a loop up to and including this bound runs zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return items_.empty(); }
    // Negative sizes count as 0. Growing adds value-initialized elements, zero for numbers;
    // shrinking drops them from the end.
    void SetSize(INT_PTR size) { items_.resize(static_cast<size_t>(size > 0 ? size : 0)); }
    INT_PTR Add(ARG_TYPE element) {
        items_.push_back(element);
        return GetSize() - 1;
    }
    // The index must lie in 0 to GetSize(), where GetSize() appends; it is not checked as GetAt
    // checks.
    void InsertAt(INT_PTR index, ARG_TYPE element) { items_.insert(items_.begin() + index, element); }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        // The whole range must exist: index + count may not pass GetSize().
        items_.erase(items_.begin() + index, items_.begin() + index + count);
    }
    void RemoveAll() { items_.clear(); }
    // An index out of range throws std::out_of_range, also through operator[].
    const TYPE& GetAt(INT_PTR index) const { return items_.at(static_cast<size_t>(index)); }
    TYPE& GetAt(INT_PTR index) { return items_.at(static_cast<size_t>(index)); }
    TYPE& ElementAt(INT_PTR index) { return GetAt(index); }
    void SetAt(INT_PTR index, ARG_TYPE element) { items_.at(static_cast<size_t>(index)) = element; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return GetAt(index); }
    // The pointer stops being valid once the array grows.
    TYPE* GetData() { return items_.data(); }
    const TYPE* GetData() const { return items_.data(); }

private:
    std::vector<TYPE> items_;
};
