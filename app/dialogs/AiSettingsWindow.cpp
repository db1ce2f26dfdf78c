#include "app/dialogs/internal/AiSettingsWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/base/Language.h"
#include "app/dialogs/AiSettingsDialog.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

const morvel::Colour kPlaceholder{0xff8a8a8a};
const char* const kCardNames[] = {"Claude", "Codex (OpenAI)", "Gemini"};

bool inEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The limit as the standard string-to-integer conversion reads it; the loaded value when the
// text starts with no number or one outside the integer range; then clamped.
std::int32_t limit(const morvel::TextEditor& box, std::int32_t loaded, std::int32_t hi) {
    const std::string text = box.getText().toStdString();
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    const bool read = end != text.c_str() && errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
    return std::clamp(read ? std::int32_t(v) : loaded, std::int32_t(0), hi);
}

}  // namespace

void AiSettingsWindow::style(morvel::TextEditor& box, const morvel::String& text, const morvel::String& placeholder) {
    box.setFont(theme::font(13.0f));
    box.setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    box.setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    box.setText(text, false);
    if (!placeholder.isEmpty())
        box.setPlaceholder(placeholder, kPlaceholder);
    addChildComponent(box);
}

AiSettingsWindow::AiSettingsWindow(std::function<void()> saved, int firstTab)
    : onSaved(std::move(saved)),
      settings(AiSettings::load(AiSettings::file())),
      generation(gen::Settings::load(AiSettings::file())),
      provider(settings.provider),
      elevenKey({}, kKeyBullet),
      saveButton(tr("Save")),
      cancelButton(tr("Cancel")) {
    for (int p = 0; p < AiSettings::kProviderCount; ++p) {
        const AiProviderSettings& stored = settings.of(p);
        modes[std::size_t(p)] = stored.mode;
        PerProvider& f = providers[std::size_t(p)];
        const char* variable = AiSettings::apiKeyVariable(p);
        style(f.apiKey, stored.apiKey,
              inEnvironment(variable) ? trf("using ${}", variable) : trf("key or ${}", variable));
        AiSettings searched = settings;
        searched.providers[std::size_t(p)].cliPath = {};
        const morvel::String found = searched.findCli(p);
        style(f.cliPath, stored.cliPath,
              found.isEmpty() ? trf("{} not found (enter its path)", AiSettings::cliName(p)) : found);
        style(f.extraArgs, stored.extraArgs, tr("optional"));
        style(f.cloudProject, stored.cloudProject,
              inEnvironment("GOOGLE_CLOUD_PROJECT") ? trf("using ${}", "GOOGLE_CLOUD_PROJECT")
                                                    : morvel::String(tr("only for Google Workspace accounts")));
        f.apiKey.onTextChanged = [this] { repaint(); };
        f.cliPath.onTextChanged = [this] { repaint(); };
        addChildComponent(f.model);
        fillModelCombo(f.model, p, stored.mode, stored.model);
        const morvel::Component::SafePointer<AiSettingsWindow> self(this);
        attachModelRefresh(
            f.model, p,
            [self, p] {
                AiSettings s = self != nullptr ? self->assistantSettings() : AiSettings::load(AiSettings::file());
                s.providers[std::size_t(p)].mode = AiMode::ApiKey;
                return s;
            },
            [](const morvel::String& error) {
                if (!error.isEmpty())
                    showMessage(nullptr, tr("Models"), trf("Could not get the model list: {}", error));
            });
    }
    style(notes, settings.instructions, tr("e.g. Reply in English; use the Inter font for titles"));
    style(elevenKey, generation.elevenKey,
          inEnvironment("ELEVENLABS_API_KEY") ? morvel::String(tr("using $ELEVENLABS_API_KEY"))
                                              : morvel::String(tr("key or $ELEVENLABS_API_KEY")));
    elevenKey.onTextChanged = [this] { repaint(); };
    style(voiceId, generation.voiceId, tr("empty: the assistant lists the voices and picks one"));
    style(speechModel, generation.speechModel, {});
    style(language, generation.language, {});
    style(maxImages, morvel::String(std::to_string(generation.maxImages)), {});
    style(maxVideos, morvel::String(std::to_string(generation.maxVideos)), {});
    style(maxSpeechCharacters, morvel::String(std::to_string(generation.maxSpeechCharacters)), {});
    imageService.addItem("OpenAI", 1);
    imageService.addItem("Google Gemini", 2);
    imageService.setSelectedId(generation.imageProvider == gen::ImageProvider::Gemini ? 2 : 1, morvel::noNotification);
    imageService.onChange = [this] { layout(); };
    addChildComponent(imageService);
    saveButton.primary = true;
    saveButton.onClick = [this] { saveAndClose(); };
    cancelButton.onClick = [this] { closeDialog(this, 0); };
    addAndMakeVisible(saveButton);
    addAndMakeVisible(cancelButton);
    tab = firstTab > 0 ? 1 : 0;
    setOpaque(true);
    setSize(680, 600);
}

AiSettings AiSettingsWindow::assistantSettings() const {
    AiSettings s = settings;
    s.provider = AiProvider(provider);
    for (std::size_t p = 0; p < providers.size(); ++p) {
        AiProviderSettings& out = s.providers[p];
        const PerProvider& f = providers[p];
        out.mode = modes[p];
        out.apiKey = f.apiKey.getText();
        out.model = modelOf(f.model);
        out.cliPath = f.cliPath.getText();
        out.extraArgs = f.extraArgs.getText();
        out.cloudProject = f.cloudProject.getText();
    }
    s.instructions = notes.getText();
    return s;
}

gen::Settings AiSettingsWindow::generationSettings() const {
    gen::Settings s = generation;
    s.elevenKey = elevenKey.getText();
    s.voiceId = voiceId.getText();
    if (!speechModel.getText().isEmpty())
        s.speechModel = speechModel.getText();
    if (!language.getText().isEmpty())
        s.language = language.getText();
    s.imageProvider = imageService.getSelectedId() == 2 ? gen::ImageProvider::Gemini : gen::ImageProvider::OpenAI;
    s.maxImages = limit(maxImages, generation.maxImages, 1000);
    s.maxVideos = limit(maxVideos, generation.maxVideos, 200);
    s.maxSpeechCharacters = limit(maxSpeechCharacters, generation.maxSpeechCharacters, 2000000);
    return s;
}

bool AiSettingsWindow::save() {
    const morvel::File file = AiSettings::file();
    return assistantSettings().save(file) && generationSettings().save(file);
}

void AiSettingsWindow::saveAndClose() {
    if (!save()) {
        showMessage(this, tr("AI Settings"),
                    trf("Could not save the settings: {}", AiSettings::file().getFullPathName()));
        return;
    }
    const std::function<void()> saved = onSaved;
    closeDialog(this, 1);
    if (saved)
        saved();
}

std::pair<bool, morvel::String> AiSettingsWindow::status(int p) const {
    const AiSettings s = assistantSettings();
    if (s.of(p).mode == AiMode::LocalSession)
        return s.findCli(p).isEmpty() ? std::pair{false, trf("{} command not found", AiSettings::cliName(p))}
                                      : std::pair{true, morvel::String(tr("Local session ready"))};
    return s.effectiveApiKey(p).isEmpty() ? std::pair{false, morvel::String(tr("API key missing"))}
                                          : std::pair{true, morvel::String(tr("API key set"))};
}

morvel::String AiSettingsWindow::keyStatus(int p) const {
    return assistantSettings().effectiveApiKey(p).isEmpty() ? tr("key missing") : tr("key set");
}

void AiSettingsWindow::showTab(int index) {
    tab = index > 0 ? 1 : 0;
    layout();
}

void AiSettingsWindow::selectProvider(int p) {
    provider = p;
    layout();
}

void AiSettingsWindow::setMode(AiMode mode) {
    modes[std::size_t(provider)] = mode;
    morvel::ComboBox& combo = providers[std::size_t(provider)].model;
    fillModelCombo(combo, provider, mode, modelOf(combo));
    layout();
}

void AiSettingsWindow::layout() {
    const float w = float(getWidth());
    labels.clear();
    for (PerProvider& f : providers)
        for (morvel::Component* c :
             {static_cast<morvel::Component*>(&f.apiKey), static_cast<morvel::Component*>(&f.cliPath),
              static_cast<morvel::Component*>(&f.extraArgs), static_cast<morvel::Component*>(&f.cloudProject),
              static_cast<morvel::Component*>(&f.model)})
            c->setVisible(false);
    for (morvel::Component* c :
         {static_cast<morvel::Component*>(&notes), static_cast<morvel::Component*>(&elevenKey),
          static_cast<morvel::Component*>(&voiceId), static_cast<morvel::Component*>(&speechModel),
          static_cast<morvel::Component*>(&language), static_cast<morvel::Component*>(&maxImages),
          static_cast<morvel::Component*>(&maxVideos), static_cast<morvel::Component*>(&maxSpeechCharacters),
          static_cast<morvel::Component*>(&imageService)})
        c->setVisible(false);

    const morvel::Font tabFont = theme::font(12.5f, true);
    tabRects[0] = {20.0f, 9.0f, tabFont.getStringWidth(tr("Assistant")) + 32.0f, 26.0f};
    tabRects[1] = {tabRects[0].getRight() + 8.0f, 9.0f, tabFont.getStringWidth(tr("Content Generation")) + 32.0f,
                   26.0f};

    float y = 62.0f;
    const auto row = [&](const morvel::String& label, morvel::Component& field) {
        labels.push_back({label, {20.0f, y, 142.0f, 28.0f}});
        field.setBounds(morvel::Rectangle<float>(170.0f, y, w - 190.0f, 28.0f).toType<int>());
        field.setVisible(true);
        y += 36.0f;
    };
    const auto heading = [&](const morvel::String& text) {
        labels.push_back({text, {20.0f, y, w - 40.0f, 18.0f}, true, false});
        y += 26.0f;
    };
    const auto hint = [&](const morvel::String& text, float x, float width) {
        labels.push_back({text, {x, y - 2.0f, width, 30.0f}, false, true});
        y += 34.0f;
    };

    if (tab == 1) {
        heading(tr("Voice-over · ElevenLabs"));
        row(tr("API Key"), elevenKey);
        row(tr("Voice ID"), voiceId);
        row(tr("Model"), speechModel);
        row(tr("Language"), language);
        y += 10.0f;
        heading(tr("Images"));
        row(tr("Service"), imageService);
        const bool gemini = imageService.getSelectedId() == 2;
        hint(trf("Uses the {} API key from the Assistant tab ({}).", gemini ? "Gemini" : "OpenAI",
                 keyStatus(gemini ? Gemini : Codex)),
             170.0f, w - 190.0f);
        heading(tr("Video"));
        hint(trf("Google Gemini ({}). Uses the Gemini API key from the Assistant tab ({}).", generation.videoModel,
                 keyStatus(Gemini)),
             20.0f, w - 40.0f);
        heading(tr("Limits per Session"));
        const int column = (getWidth() - 64) / 3;
        float x = 20.0f;
        const morvel::Font labelFont = theme::font(12.0f);
        for (auto [text, field] : {std::pair<const char*, morvel::TextEditor*>{"Images", &maxImages},
                                   {"Videos", &maxVideos},
                                   {"Speech characters", &maxSpeechCharacters}}) {
            const float t = labelFont.getStringWidth(tr(text));
            labels.push_back({tr(text), {x, y, t + 10.0f, 28.0f}});
            const int labelWidth = int(t + 10.0f);
            field->setBounds(int(x) + labelWidth, int(y), column - labelWidth, 28);
            field->setVisible(true);
            x += float(column + 12);
        }
        y += 36.0f;
        hint(tr("Generation spends money on your accounts; when a limit is reached the assistant stops and says so."),
             20.0f, w - 40.0f);
    } else {
        heading(tr("Assistant"));
        const float n = (w - 56.0f) / 3.0f;
        for (int i = 0; i < 3; ++i)
            cardRects[std::size_t(i)] = {20.0f + float(i) * (n + 8.0f), y, n, 62.0f};
        y += 84.0f;
        heading(trf("{} Connection", kCardNames[provider]));
        const float m = (w - 48.0f) / 2.0f;
        modeRects[0] = {20.0f, y, m, 30.0f};
        modeRects[1] = {20.0f + m + 8.0f, y, m, 30.0f};
        y += 44.0f;
        PerProvider& f = providers[std::size_t(provider)];
        if (modes[std::size_t(provider)] == AiMode::LocalSession) {
            row(tr("Command"), f.cliPath);
            row(tr("Extra Arguments"), f.extraArgs);
            if (provider == Gemini)
                row(tr("Google Cloud Project"), f.cloudProject);
            row(tr("Model"), f.model);
            hint(trf("Uses the {} command installed on this computer with your own login; no API key is needed.",
                     AiSettings::cliName(provider)),
                 170.0f, w - 190.0f);
        } else {
            row(tr("API Key"), f.apiKey);
            row(tr("Model"), f.model);
            hint(tr("Ardel calls the model's API directly with this key. Usage is billed to the key's account."),
                 170.0f, w - 190.0f);
        }
        y += 6.0f;
        heading(tr("Notes for the AI"));
        notes.setBounds(20, int(y), getWidth() - 40, 28);
        notes.setVisible(true);
        y += 36.0f;
        hint(tr("Added to every request: language, style or anything the assistant should always keep in mind."), 20.0f,
             w - 40.0f);
    }
    saveButton.setBounds(getWidth() - 20 - 110, getHeight() - 40, 110, 28);
    cancelButton.setBounds(getWidth() - 20 - 110 - 8 - 90, getHeight() - 40, 90, 28);
    repaint();
}

void AiSettingsWindow::mouseDown(const morvel::MouseEvent& e) {
    const auto at = e.getPosition();
    for (int i = 0; i < 2; ++i)
        if (tabRects[std::size_t(i)].contains(at)) {
            showTab(i);
            return;
        }
    if (tab == 1)
        return;
    for (int i = 0; i < 3; ++i)
        if (cardRects[std::size_t(i)].contains(at)) {
            selectProvider(i);
            return;
        }
    if (modeRects[0].contains(at))
        setMode(AiMode::LocalSession);
    else if (modeRects[1].contains(at))
        setMode(AiMode::ApiKey);
}

void AiSettingsWindow::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
    const char* tabTitles[] = {"Assistant", "Content Generation"};
    for (int i = 0; i < 2; ++i) {
        const bool current = i == tab;
        g.setColour(morvel::Colour(current ? 0xff2f5f9e : 0xff2a2c31));
        g.fillRoundedRectangle(tabRects[std::size_t(i)], 5.0f);
        g.setColour(morvel::Colour(current ? 0xffffffff : 0xffc8c8c8));
        g.setFont(theme::font(12.5f, current));
        g.drawText(tr(tabTitles[i]), tabRects[std::size_t(i)], morvel::Justification::centred, false);
    }
    g.setColour(morvel::Colour(0xff1a1b1f));
    g.fillRect(morvel::Rectangle<int>(0, 44, getWidth(), 1));
    for (const Label& l : labels) {
        if (l.heading) {
            const morvel::Font font = theme::font(11.5f, true);
            g.setFont(font);
            g.setColour(morvel::Colour(0xff7fb6ff));
            g.drawText(l.text.toStringView(), l.box, morvel::Justification::centredLeft, false);
            const float from = l.box.getX() + font.getStringWidth(l.text.toStringView()) + 10.0f;
            if (from < l.box.getRight()) {
                g.setColour(morvel::Colour(0x18ffffff));
                g.fillRect(morvel::Rectangle<float>(from, l.box.getY() + l.box.getHeight() / 2.0f,
                                                    l.box.getRight() - from, 1.0f));
            }
        } else if (l.hint) {
            g.setFont(theme::font(11.0f));
            g.setColour(morvel::Colour(0xff8a8a8a));
            g.drawFittedText(l.text.toStringView(), l.box.toType<int>(), morvel::Justification::topLeft, 2);
        } else {
            g.setFont(theme::font(12.0f));
            g.setColour(morvel::Colour(0xffc8c8c8));
            g.drawText(l.text.toStringView(), l.box, morvel::Justification::centredLeft, true);
        }
    }
    if (tab != 0)
        return;
    for (int i = 0; i < 3; ++i) {
        const auto card = cardRects[std::size_t(i)];
        const bool chosen = i == provider;
        g.setColour(morvel::Colour(chosen ? 0xff22344c : 0xff26282d));
        g.fillRoundedRectangle(card, 7.0f);
        g.setColour(morvel::Colour(chosen ? 0xff2d8ceb : 0xff3a3c42));
        g.drawRoundedRectangle(card.reduced(0.75f, 0.75f), 7.0f, chosen ? 1.5f : 1.0f);
        g.setColour(morvel::Colour(0xfff0f0f0));
        g.setFont(theme::font(13.5f, true));
        g.drawText(kCardNames[i], {card.getX() + 14.0f, card.getY() + 9.0f, card.getWidth() - 80.0f, 20.0f},
                   morvel::Justification::centredLeft, true);
        if (chosen) {
            const morvel::Font badgeFont = theme::font(10.0f, true);
            const float bw = badgeFont.getStringWidth(tr("Active")) + 14.0f;
            const morvel::Rectangle<float> badge{card.getRight() - 10.0f - bw, card.getY() + 10.0f, bw, 18.0f};
            g.setColour(morvel::Colour(0xff2d8ceb));
            g.fillRoundedRectangle(badge, 9.0f);
            g.setColour(morvel::Colour(0xffffffff));
            g.setFont(badgeFont);
            g.drawText(tr("Active"), badge, morvel::Justification::centred, false);
        }
        const auto [ready, text] = status(i);
        g.setColour(morvel::Colour(ready ? 0xff3ccf86 : 0xffe8b43a));
        g.fillEllipse({card.getX() + 14.0f, card.getY() + 39.0f, 7.0f, 7.0f});
        g.setColour(morvel::Colour(ready ? 0xffc8c8c8 : 0xffe8b43a));
        g.setFont(theme::font(11.0f));
        g.drawText(text.toStringView(), {card.getX() + 27.0f, card.getY() + 33.0f, card.getWidth() - 36.0f, 18.0f},
                   morvel::Justification::centredLeft, true);
    }
    const char* modeTitles[] = {"Local session (your own login)", "API key"};
    const int chosenMode = modes[std::size_t(provider)] == AiMode::LocalSession ? 0 : 1;
    for (int i = 0; i < 2; ++i) {
        const bool on = i == chosenMode;
        g.setColour(morvel::Colour(on ? 0xff2f5f9e : 0xff2a2c31));
        g.fillRoundedRectangle(modeRects[std::size_t(i)], 5.0f);
        g.setColour(morvel::Colour(on ? 0xffffffff : 0xffc8c8c8));
        g.setFont(theme::font(12.0f, on));
        g.drawText(tr(modeTitles[i]), modeRects[std::size_t(i)], morvel::Justification::centred, true);
    }
}

void showAiSettingsDialog(morvel::Component* parent, std::function<void()> onSaved) {
    launch(std::make_unique<AiSettingsWindow>(std::move(onSaved), 0), tr("AI Settings"), parent);
}

void showGenerationSettingsDialog(morvel::Component* parent) {
    launch(std::make_unique<AiSettingsWindow>(nullptr, 1), tr("AI Settings"), parent);
}

}  // namespace ardel
