// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

#include <initializer_list>
#include <stdexcept>
#include <string>

// A one-dimensional array whose indices run from LBound() to UBound(), both inclusive, as the
// callers of CommonDialog build their filter lists (usually 1 to n). An empty array has
// UBound() == LBound() - 1. Indexing outside the bounds throws std::out_of_range.
template <typename T> class BoundedArray {
public:
    BoundedArray() = default;

    // An array of default values with the given bounds; uBound may be lBound - 1 (empty).
    BoundedArray(int lBound, int uBound)
        : mLBound(lBound)
    {
        if (uBound < lBound - 1)
            throw std::invalid_argument("BoundedArray: upper bound below lower bound - 1");
        mItems.resize(qsizetype(uBound) - lBound + 1);
    }

    // An array starting at lBound holding the given values in order.
    BoundedArray(int lBound, std::initializer_list<T> values)
        : mLBound(lBound)
        , mItems(values)
    { }

    int LBound() const { return mLBound; }
    int UBound() const { return mLBound + int(mItems.size()) - 1; }
    int Size() const { return int(mItems.size()); }
    bool IsEmpty() const { return mItems.isEmpty(); }

    T& operator[](int index) { return mItems[Offset(index)]; }
    const T& operator[](int index) const { return mItems[Offset(index)]; }

    // Keeps the lower bound and the values that still fit; new places hold default values.
    void Resize(int uBound)
    {
        if (uBound < mLBound - 1)
            throw std::invalid_argument("BoundedArray: upper bound below lower bound - 1");
        mItems.resize(qsizetype(uBound) - mLBound + 1);
    }

private:
    qsizetype Offset(int index) const
    {
        if (index < LBound() || index > UBound())
            throw std::out_of_range("BoundedArray: index " + std::to_string(index) + " outside "
                + std::to_string(LBound()) + " .. " + std::to_string(UBound()));
        return qsizetype(index) - mLBound;
    }

    int mLBound = 0;
    QList<T> mItems;
};
