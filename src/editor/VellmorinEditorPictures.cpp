// The window's pictures: what it asks its loader for at its size and in its view, and what
// it does with each set handed over. Every picture arrives prepared at the size it is drawn
// at, so painting copies pixels and resamples only the frames of strips drawn larger than
// their own; the window shows its previous pictures (resampled as they are drawn) from a
// change of GUI size until those of the new size arrive.
#include "VellmorinEditor.h"

#include "ui/GuiScale.h"
#include "ui/ScaledPictures.h"

#include "core/Artwork.h"
#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/ProductConstants.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"

// A closed window has no size to return to: nothing is asked for again.
PictureLoader::Deliveries VellmorinEditor::PictureDeliveries()
{
    const juce::Component::SafePointer<VellmorinEditor> safeThis (this);
    PictureLoader::Deliveries deliveries;
    deliveries.panel = [safeThis] (std::shared_ptr<const WindowPictures::Panel> pictures)
    { return safeThis == nullptr || safeThis->TakePanelPictures (std::move (pictures)); };
    deliveries.spinner = [safeThis] (std::shared_ptr<const WindowPictures::Spinner> spinner)
    { return safeThis == nullptr || safeThis->TakeSpinner (std::move (spinner)); };
    deliveries.presetBackground = [safeThis] (std::shared_ptr<const WindowPictures::PresetBackground> background)
    { return safeThis == nullptr || safeThis->TakePresetBackground (std::move (background)); };
    return deliveries;
}

// The same rectangles the layout gives each widget (resized, PlacePanel, the preset page's
// paint), so that each picture lands on its pixels unchanged.
WindowPictures::Sizes VellmorinEditor::PictureSizesAt (float guiSize) const
{
    const auto scaled = [guiSize] (int base) { return GuiScale::scaled (base, guiSize); };
    WindowPictures::Sizes sizes;
    sizes.panel = { scaled (baseWidth), scaled (baseHeight) };
    sizes.face = { scaled (MeterImages::baseWidth), scaled (MeterImages::baseHeight) };
    sizes.programStrip = { scaled (Modi::baseWidth), scaled (Modi::baseHeight) };
    sizes.presetBackground = { scaled (PresetMain::backgroundBaseWidth), scaled (PresetMain::backgroundBaseHeight) };
    sizes.knobSide = scaled (globalSettings->GetControlW (KnobInputL));
    sizes.spinnerSide = scaled (spinnerSide);
    return sizes;
}

// The spinner only while the loading view shows and goes on showing: the window passes
// through that view for a moment even when its unit is linked already, and 16 MB decoded
// for nothing would stay.
bool VellmorinEditor::WantsSpinner() const
{
    return (imagesLoading || viewMode == ViewLoading) && globalData->GetDeviceFinderRunning();
}

// Cheap when nothing changed: the loader starts no worker for a wish it has served.
void VellmorinEditor::WantPictures()
{
    if (presetMain != nullptr && viewMode == ViewPresets)
        presetPageOpened = true;

    const bool spinnerWanted = WantsSpinner();
    if (! spinnerWanted && spinnerPicture != nullptr)
        ReleaseSpinner();

    pictureLoader.want ({ layoutSizes, spinnerWanted, presetPageOpened });
}

//==============================================================================
// A set for a size the window has left since it asked is dropped (false): the loader is on
// its way with the present one, and serves that size again should the window return to it.
bool VellmorinEditor::TakePanelPictures (std::shared_ptr<const WindowPictures::Panel> pictures)
{
    if (pictures == nullptr || pictures == panelPictures)
        return true;
    if (pictures->sizes != layoutSizes)
        return false;

    panelPictures = std::move (pictures);
    ShowPanelPictures();
    ScaledPictures::forgetUnusedPictures();
    if (imagesLoading)
        FinishOpening();
    else
        repaint();
    return true;
}

void VellmorinEditor::ShowPanelPictures()
{
    const auto& pictures = *panelPictures;
    frontPlate.setImage (pictures.frontPlate);
    frameTop.setImage (pictures.frame);
    frameBottom.setImage (pictures.frame);

    for (int k = 1; k <= faceCount; ++k)
    {
        meterFacesTop[(size_t) k]->setImage (pictures.faces[(size_t) k]);
        meterFacesBottom[(size_t) k]->setImage (pictures.faces[(size_t) k]);
    }
    for (int k = 1; k <= stripCount; ++k)
    {
        programDisplayTop[(size_t) k]->setImage (pictures.programStrips[(size_t) k]);
        programDisplayBottom[(size_t) k]->setImage (pictures.programStrips[(size_t) k]);
    }

    for (int j = 0; j < globalSettings->GetKnobCount(); ++j)
    {
        auto* knob = KnobAt (j);
        if (knob == nullptr || j == KnobMeterL)
            continue;
        const auto& strip = (j == KnobMode || j == KnobModeR) ? pictures.modeKnob : pictures.knob;
        if (strip.isValid())
            knob->setFilmstrip (strip, Artwork::frameCount (strip));
    }
}

// The first pictures end the start view: the meter knob's settings, and the loading view,
// which the timer leaves for the panel once the unit is linked.
void VellmorinEditor::FinishOpening()
{
    if (auto* meterKnob = KnobAt (KnobMeterL))
    {
        meterKnob->setRange (-32.0, 0.0);
        meterKnob->setValue (1.0, juce::sendNotificationAsync);
        meterKnob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        meterKnob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }

    SendDBackId();
    SetViewMode (ViewLoading);
    imagesLoading = false;
    refreshVisibility = true;
    resized();
    repaint();
}

//==============================================================================
// A spinner that comes when the loading view is over is of no use at any size: only one of
// a size the window has left counts as dropped.
bool VellmorinEditor::TakeSpinner (std::shared_ptr<const WindowPictures::Spinner> spinner)
{
    if (spinner == nullptr || spinner == spinnerPicture)
        return true;
    if (spinner->side != layoutSizes.spinnerSide)
        return false;
    if (! WantsSpinner())
        return true;

    spinnerPicture = std::move (spinner);
    loadingSpinner->setFilmstrip (spinnerPicture->strip, Artwork::frameCount (spinnerPicture->strip));
    loadingSpinner->repaint();
    return true;
}

// The loading view is over: its 150 frames go with the last window that showed them.
void VellmorinEditor::ReleaseSpinner()
{
    loadingSpinner->setFilmstrip ({}, 0);
    spinnerPicture.reset();
    ScaledPictures::forgetUnusedPictures();
}

bool VellmorinEditor::TakePresetBackground (std::shared_ptr<const WindowPictures::PresetBackground> background)
{
    if (background == nullptr || background == presetPagePicture)
        return true;
    if (background->size != layoutSizes.presetBackground)
        return false;

    presetPagePicture = std::move (background);
    presetMain->SetBackground (presetPagePicture->picture);
    return true;
}
