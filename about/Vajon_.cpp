/*
 * Builds the about dialog in code: a centred window filled by a single memo with a built-in
 * Japanese text. The constructor sets up the form first, then creates the memo on it and loads
 * AboutText(). RunProgram creates the form through Formvajon and sets that pointer back to null
 * after DestroyForms.
 */
#include "about/Vajon_.h"

TFormvajon* Formvajon = nullptr;

const std::vector<std::string>& AboutText() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> lines = {
      "Varnok V2.1",
      "",
      "Copyright (C) 2008-2026 Varnok の作者たち",
      "",
      "S.M.A.R.T.を利用してハードディスクの温度を測定表示するソフトです。",
      "",
      "quorvex.exeがプログラム本体で、これを任意のフォルダに置いて",
      "『管理者として実行』すると、ハードディスクの温度を1分おきに取得表示します。",
      "タスクトレイアイコンの色は0℃～30℃が水色、31℃～70℃が緑色、71℃～100℃",
      "が赤色です。",
      "タスクトレイアイコンをクリックすると半円形のメーターで温度が表示されます。",
      "",
      "C++20 と mingw-w64 で作成し、Wine と Linux (Qt 6) で動作を確認しました。",
      "S.M.A.R.T.の読み取りルーチン: Varnok の作者たちによる独自実装",
      "（ATA SMART READ DATA / READ ATTRIBUTE THRESHOLDS を直接発行します）",
      "メーター部品 TAnalogMeter: Varnok の作者たちによる独自実装",
      "（半円形の目盛り・色帯・針を自前で描画します）",
      "",
      "変更履歴",
      "2008/02/11 V1.0 最初の試作品。C++ で作成し Windows XP で動作を確認",
      "2016/05/22 V2.0 新しいバージョンの開発環境で作り直した",
      "2020/07/04 V2.1 まれにフォームが余分に大きく表示されていたので",
      "\u3000１分ごとに大きさを訂正するようにした",
  };
  return lines;
}

TFormvajon::TFormvajon(TComponent* AOwner) : TForm(AOwner) {
  SetName("Formvajon");
  SetCaption("Varnok");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  TFont font;
  font.Height = -15;
  SetFont(font);
  SetClientWidth(566);
  SetClientHeight(409);

  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetAlign(alClient);
  // The same 566 x 409 as the client area above, so these bounds agree with alClient.
  Memo1->SetBounds(0, 0, 566, 409);
  Memo1->SetScrollBars(ssVertical);
  Memo1->SetWordWrap(true);
  Memo1->SetReadOnly(false);
  Memo1->SetTabOrder(0);
  Memo1->SetLines(AboutText());
}
