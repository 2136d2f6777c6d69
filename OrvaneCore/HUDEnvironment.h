#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/PopupTransition.h"

#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// Two-way access to a value kept elsewhere.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;

    static Binding constant(T value)
    {
        return {[value] { return value; }, [](const T &) {}};
    }
};

// The desktop's accent colour (the palette's highlight).
QColor systemAccentColor();

// Everything a HUD view is handed from above: its model's state, facts about
// its screen and window, and callbacks into both. A container copies the
// environment it was given, overrides what it knows and hands the copy down.
// Every default is one a view can render with outside any container.
struct HUDEnvironment {
    // From the HUD containers (their model)
    float hudValue = 0;
    Binding<float> hudValueBinding = Binding<float>::constant(0);
    bool hudValueDisabled = false;
    bool overshoot = false;
    std::optional<QIcon> altImage;
    Alignment displayAlignment = Alignment::bottom();
    BarHUDKind hudKind = BarHUDKind::volume;
    bool hudIsVisible = false;
    Binding<bool> hudIsVisibleBinding = Binding<bool>::constant(false);
    bool editMode = true; // outside any container a view counts as being positioned
    bool focusVisibility = true;
    std::function<void(float)> setHUDValue = [](float) {};
    std::function<void(Duration)> setHUDHideTimeout = [](Duration) {};

    // From the HUD window
    bool showWindow = false;
    PopupTransition windowTransition = PopupTransition::blurGrow;
    EdgeInsets screenSafeAreaInsets;
    bool systemIsLocked = false;
    std::optional<quint32> screenID;
    bool screenHasNotch = false;
    std::function<QWidget *()> window = [] { return static_cast<QWidget *>(nullptr); };
    std::function<void()> showNotchWindow = [] {};
    std::function<void(Duration)> hideNotchWindow = [](Duration) {};
    std::function<void()> stopNotchHover = [] {};
    std::optional<double> notchWidth;

    // From the app shell and the settings
    std::optional<HUDKind> editModeKind;
    std::function<void(std::optional<HUDKind>)> setEditModeKind = [](std::optional<HUDKind>) {};
    bool disablePositionPicker = false;
    bool focusFilterAllowed = true;
    QColor accentColor = systemAccentColor();
};

// A window entry that gives no window once that window is gone.
std::function<QWidget *()> windowAccessor(QWidget *window);

} // namespace orvane
