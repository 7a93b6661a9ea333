#pragma once

// The workbench's preview: the board being made, drawn by the play board itself offscreen at a phone's
// pixels (540 × 960 or 1080 × 1920), unsolved or solved, and shown in a phone's frame scaled to fit the
// window (never enlarged). "Preview" or F5 on the workbench opens it; Escape or "Close" closes it.

#include <memory>
#include <string>

#include "platform/core/node.h"
#include "platform/formats/png.h"

namespace strilka {
class Text;
namespace cli {
class BoardView;
}  // namespace cli
}  // namespace strilka

namespace strilka::Generator {

class GenPanel;

class GenPreview : public Component {
 public:
  GenPanel* bench = nullptr;

  static GenPreview* Instance();
  static void DeclareProperties(Props<GenPreview>& p);
  GenPreview();
  ~GenPreview() override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Open();
  void Close();
  bool IsOpen() const;
  // The phone's own pixels last drawn (empty when the board could not be shown).
  const png::Image& shot() const { return shot_; }

 private:
  void Render();
  void Build();
  Node* sheet_ = nullptr;
  std::unique_ptr<cli::BoardView> view_;
  bool large_ = false, solved_ = false;
  png::Image shot_;
  std::string problem_;
  Vec2 builtFor_;  // the canvas size the sheet was laid out for
};

}  // namespace strilka::Generator
