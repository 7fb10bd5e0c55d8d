#pragma once
// "Preferences": the sheet of Tools > Preferences with its General, View, Spelling and Format
// pages over Qt widgets. OK and Apply Now copy the pages into the data, whose controller hands
// every changed value to the program at once; the workspace theme and the spelling languages go
// to the program through their own hooks on every apply.

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "dialogs/spelling/LMSpellSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class CLMDlgPreferences : public QDialog, public CSXDialog {
 public:
  explicit CLMDlgPreferences(QWidget* parent = nullptr);

  // The workspace themes by name, the one in use, and who applies a chosen one.
  void SetWorkspaceThemes(const QStringList& names, int current, std::function<void(int)> apply);
  // The installed languages (the Spelling list), the stored choice, and who saves and applies a
  // new one.
  void SetSpelling(std::vector<SLMInstalledLanguage> languages, SLMSpellChoice choice,
                   std::function<void(const SLMSpellChoice&)> apply);
  const SLMSpellChoice& SpellChoice() const { return choice_; }
  // Where the template file dialog starts.
  void SetTemplateFolder(const QString& folder) { templateFolder_ = folder; }

  // Controls, for the tests.
  QTabWidget* Tabs() const { return tabs_; }
  QRadioButton* StartupButton(int i) const { return startup_[static_cast<size_t>(i)]; }
  QLineEdit* TemplateEdit() const { return template_; }
  QCheckBox* UseNickName() const { return useNick_; }
  QLineEdit* NickName() const { return nick_; }
  QRadioButton* ViewButton(int i) const { return views_[static_cast<size_t>(i)]; }
  QComboBox* WorkspaceTheme() const { return workspace_; }
  QComboBox* QuickSymbols() const { return symbols_; }
  QCheckBox* SpellAsYouType() const { return spellAsYouType_; }
  QListWidget* Languages() const { return languages_; }
  QFontComboBox* FontBox() const { return font_; }
  QComboBox* SizeBox() const { return size_; }
  QToolButton* BoldButton() const { return bold_; }
  QToolButton* ItalicButton() const { return italic_; }
  QComboBox* Units() const { return units_; }
  QComboBox* MapTheme() const { return mapTheme_; }
  QPushButton* ApplyButton() const { return apply_; }
  uint32_t NoteColor() const { return color_; }
  void SetNoteColor(uint32_t colorRef);

  // Apply Now: copies every page; false when a page refused its values.
  bool ApplyNow();
  // Called after each apply that every page took (OK or Apply Now).
  std::function<void()> onApplied;

  // CSXDialog.
  bool ApplyToData() override;
  bool RunModal() override;
  void EnableControls(bool on) override;
  void FillFromData(CSXDlgData* data) override;

 protected:
  // The questions and alerts of the pages; tests answer them.
  virtual void Alert(const QString& text, const QString& caption);
  virtual bool AskYesNo(const QString& text);
  virtual QString AskTemplateFile(const QString& start);

 private:
  QWidget* BuildGeneral();
  QWidget* BuildView();
  QWidget* BuildSpelling();
  QWidget* BuildFormat();
  bool ApplyGeneral(class CLMPreferencesDlgData& d);
  bool ApplyFormat(class CLMPreferencesDlgData& d);
  void ApplySpelling();
  void MarkModified();

  QTabWidget* tabs_ = nullptr;
  std::array<QRadioButton*, 4> startup_{};
  QButtonGroup* startupGroup_ = nullptr;
  QLineEdit* template_ = nullptr;
  QToolButton* browse_ = nullptr;
  QCheckBox* useNick_ = nullptr;
  QLineEdit* nick_ = nullptr;
  std::array<QRadioButton*, 3> views_{};
  QButtonGroup* viewGroup_ = nullptr;
  QComboBox* workspace_ = nullptr;
  QComboBox* symbols_ = nullptr;
  QCheckBox* spellAsYouType_ = nullptr;
  QListWidget* languages_ = nullptr;
  QFontComboBox* font_ = nullptr;
  QComboBox* size_ = nullptr;
  QToolButton* bold_ = nullptr;
  QToolButton* italic_ = nullptr;
  QPushButton* colorButton_ = nullptr;
  QComboBox* units_ = nullptr;
  QComboBox* mapTheme_ = nullptr;
  QPushButton* apply_ = nullptr;
  uint32_t color_ = 0xFF000000u;
  int currentWorkspace_ = 0;
  std::function<void(int)> applyWorkspace_;
  std::vector<SLMInstalledLanguage> installed_;
  SLMSpellChoice choice_;
  std::function<void(const SLMSpellChoice&)> applySpelling_;
  QString templateFolder_;
  // The note face last chosen: the stored one until the user picks another, so that a face
  // the font box shows through a substitute is kept as it was.
  QString face_;
  bool filling_ = false;
};
