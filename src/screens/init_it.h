#pragma once

// Start-up: from a cold start to the main scene. The player's data, the outside services, the waits
// for the file store and the cloud save, the content language, the cloud merge, the clean-up of files
// the player has passed, the ads; then the main scene replaces the start scene.

#include <string>
#include <vector>

#include "platform/core/node.h"

namespace strilka {

class AnimSeq;
class Image;
class Text;

class InitIt : public Component {
 public:
  Image* imBack = nullptr;  // the spinner
  Text* textTitle = nullptr;
  Text* textLoading = nullptr;
  AnimSeq* animSeq = nullptr;
  Node* eventSystem = nullptr;
  // The services are waited for at most this long: an unreachable bucket or sync folder must not keep
  // the player on the spinner.
  float maxWait = 10;

  static inline std::string Path;
  static inline bool Initited = false;

  void Awake() override;
  void FixedUpdate() override;
  static void TryDeleteSolved();
  // Initialises the social service when it is not yet, and reports the app as activated; not waited for.
  static void StartSocial();
  // The language of a first start: the stored one, else the device's (uk, ru; English otherwise).
  static int ChooseLanguage(const std::vector<std::string>& preferred);
  // The start screen's name and waiting line in that language.
  struct SplashTexts {
    std::string title, loading;
  };
  static SplashTexts TextsFor(const std::vector<std::string>& preferred);
  static void DeclareProperties(Props<InitIt>& p);

 private:
  void ShowTexts();
  Routine InitCor();
  Routine LoadMainCor();
};

}  // namespace strilka
