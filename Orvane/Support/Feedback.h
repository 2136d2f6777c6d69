#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace orvane {

// The content of one bug report, as the feedback form edits it.
struct Feedback {
    enum class Category {
        volume,
        brightness,
        nowplaying,
        kbBrightness,
        touchbar,
        lockscreen,
        somethingElse,
    };
    static constexpr std::array<Category, 7> allCategories{
        Category::volume,   Category::brightness, Category::nowplaying,    Category::kbBrightness,
        Category::touchbar, Category::lockscreen, Category::somethingElse,
    };
    // "Volume", "Brightness", "Now Playing", "Keyboard Brightness",
    // "Touchbar", "Lockscreen", "Something Else".
    static QString displayName(Category category);

    QString description; // the title; the mail's subject
    bool shouldAttachLog = true;
    Category category = Category::volume;
    QString information; // the issue text; the end of the mail's body
    QStringList attachments; // file paths, attached in order

    bool operator==(const Feedback &) const = default;
};

} // namespace orvane
