// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <stdexcept>

// A numbered error raised to the caller when it passes inconsistent arguments to CommonDialog
// (number 1000: filter arrays whose bounds differ). Source names the method that raised it.
class DialogError : public std::runtime_error {
public:
    DialogError(int number, const QString& source, const QString& description)
        : std::runtime_error(description.toStdString())
        , mNumber(number)
        , mSource(source)
        , mDescription(description)
    { }

    int Number() const { return mNumber; }
    QString Source() const { return mSource; }
    QString Description() const { return mDescription; }

private:
    int mNumber;
    QString mSource;
    QString mDescription;
};
