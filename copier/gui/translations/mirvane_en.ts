<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>copier::gui::RefusalText</name>
    <message>
        <source>領域確保ｴﾗｰ</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は1以上を指定してください。</source>
        <translation>Files per folder must be at least 1.</translation>
    </message>
    <message>
        <source>数値名桁数は-255から255の間で指定してください。</source>
        <translation>The digits of numeric names must be between -255 and 255.</translation>
    </message>
    <message>
        <source>他のｺﾋﾟｰ動作が設定ﾌｧｲﾙかｺﾋﾟｰﾘｽﾄを使用中です。終了してから実行してください。</source>
        <translation>Another copy job is using the settings file or the copy list. Run this one when it has ended.</translation>
    </message>
</context>
<context>
    <name>copier::gui::TFormAboutDlg</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Mirvane</translation>
    </message>
    <message>
        <source>重複しない画像ﾌｧｲﾙだけを番号ﾌｫﾙﾀﾞへｺﾋﾟｰします。</source>
        <translation>Copies each image only once, into numbered folders.</translation>
    </message>
</context>
<context>
    <name>copier::gui::TFormCopySettingDlg</name>
    <message>
        <source>検索ﾘｽﾄ(*.SLS);;全てのﾌｧｲﾙ(*.*)</source>
        <translation>Search lists (*.SLS);;All files (*.*)</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ動作設定</source>
        <translation>Copy Settings</translation>
    </message>
    <message>
        <source>指定ｻｲｽﾞ以上の画像をｺﾋﾟｰする</source>
        <translation>Copy images of the given size or larger</translation>
    </message>
    <message>
        <source>縦横共、指定されたｻｲｽﾞ以上のﾌｧｲﾙを収集します。</source>
        <translation>Collects files whose width and height both reach the given size.</translation>
    </message>
    <message>
        <source>上記以外の指定ｻｲｽﾞ未満の画像をｺﾋﾟｰする</source>
        <translation>Copy images below the given size</translation>
    </message>
    <message>
        <source>縦横のどれか1つでも小さいｻｲｽﾞがあれば収集します。</source>
        <translation>Collects files whose width or height is below the given size.</translation>
    </message>
    <message>
        <source>ﾋﾟｸｾﾙ</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値</source>
        <translation>First folder number</translation>
    </message>
    <message>
        <source>5桁の数値でﾌｫﾙﾀﾞを作成する初期値を指定します。</source>
        <translation>Sets the number of the first five-digit folder made.</translation>
    </message>
    <message>
        <source>1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数</source>
        <translation>Files per folder</translation>
    </message>
    <message>
        <source>1つのﾌｫﾙﾀﾞ内に入るﾌｧｲﾙ数を指定します。</source>
        <translation>Sets how many files go into one folder.</translation>
    </message>
    <message>
        <source>1つ階層下を作成しｺﾋﾟｰ</source>
        <translation>Copy one level deeper</translation>
    </message>
    <message>
        <source>画像ﾘｽﾄ作成用に1つ階層化へﾌｧｲﾙを収集します。</source>
        <translation>Copies into a folder one level lower, for making image lists.</translation>
    </message>
    <message>
        <source>拡張子の無いのは収集しない</source>
        <translation>Skip extensionless files</translation>
    </message>
    <message>
        <source>拡張子の無いﾌｧｲﾙは収集の対象から外します。</source>
        <translation>Leaves files without an extension out of the collection.</translation>
    </message>
    <message>
        <source>数値ﾘﾈｰﾑする</source>
        <translation>Rename to numbers</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰするﾌｧｲﾙ名を数値名に変更します。</source>
        <translation>Gives the copied files numeric names.</translation>
    </message>
    <message>
        <source>収集除外拡張子ﾘｽﾄ</source>
        <translation>Excluded extensions</translation>
    </message>
    <message>
        <source>指定されている拡張子を持つﾌｧｲﾙを除外します。</source>
        <translation>Leaves out files with the listed extensions.</translation>
    </message>
    <message>
        <source>ﾘｽﾄへ追加</source>
        <translation>Add to the list</translation>
    </message>
    <message>
        <source>ﾘｽﾄから削除</source>
        <translation>Take from the list</translation>
    </message>
    <message>
        <source>ﾘﾈｰﾑ開始番号</source>
        <translation>Start at</translation>
    </message>
    <message>
        <source>数値の開始番号を指定します。</source>
        <translation>Sets the first number.</translation>
    </message>
    <message>
        <source>桁数</source>
        <translation>Digits</translation>
    </message>
    <message>
        <source>数値名桁数を指定します。</source>
        <translation>Sets the number of digits of numeric names.</translation>
    </message>
    <message>
        <source>これ以上のｻｲｽﾞは収集対象外</source>
        <translation>Skip from this size up</translation>
    </message>
    <message>
        <source>(ｴﾗｰｻｲｽﾞ)</source>
        <translation>(error size)</translation>
    </message>
    <message>
        <source>画像ﾌｧｲﾙ(GIF/JPEG)のｺﾋﾟｰ</source>
        <translation>Copy images (GIF/JPEG)</translation>
    </message>
    <message>
        <source>検索対象拡張子</source>
        <translation>Extensions to find</translation>
    </message>
    <message>
        <source>拡張子ﾘｽﾄ</source>
        <translation>Extension list</translation>
    </message>
    <message>
        <source>読み込み...</source>
        <translation>Load...</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ先ﾌｫﾙﾀﾞ開始数値と1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は、上記の欄の設定を使用します。</source>
        <translation>The first folder number and the files per folder are taken from the fields above.</translation>
    </message>
    <message>
        <source>その他のﾌｧｲﾙ</source>
        <translation>Other files</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ開始</source>
        <translation>Start Copy</translation>
    </message>
    <message>
        <source>設定のみ</source>
        <translation>Save Only</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ読み込みｴﾗｰ</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>拡張子検索ﾘｽﾄの保存</source>
        <translation>Save Extension Search List</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ保存ｴﾗｰ</source>
        <translation>The file could not be saved.</translation>
    </message>
    <message>
        <source>PNG/WebP/HEIC/AVIF も画像として扱う</source>
        <translation>Also treat PNG, WebP, HEIC and AVIF as images</translation>
    </message>
    <message>
        <source>内容でPNG/WebP/HEIC/AVIFと判定したﾌｧｲﾙも画像として収集します。組み込みの除外拡張子(aviなど)は、これらの拡張子を綴りが全部同じときだけ除外します。</source>
        <translation>Also collects files whose content shows a PNG, WebP, HEIC or AVIF image, by the image rules. A built-in excluded extension (such as avi) excludes their extensions only when it spells one whole.</translation>
    </message>
</context>
<context>
    <name>copier::gui::TFormLookAlikeDlg</name>
    <message>
        <source>似た画像</source>
        <translation>Look-alikes</translation>
    </message>
    <message>
        <source>新しい画像</source>
        <translation>New picture</translation>
    </message>
    <message>
        <source>保存済みの画像</source>
        <translation>Archived picture</translation>
    </message>
    <message>
        <source>違い</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>(ｺﾋﾟｰなしで登録)</source>
        <translation>(registered without a copy)</translation>
    </message>
    <message>
        <source>%1ﾋﾞｯﾄ、ｺﾋﾟｰせず</source>
        <translation>%1 bits, not copied</translation>
    </message>
    <message>
        <source>%1ﾋﾞｯﾄ、ｺﾋﾟｰ済み</source>
        <translation>%1 bits, copied</translation>
    </message>
</context>
<context>
    <name>copier::gui::TMainForm</name>
    <message>
        <source>ﾘｽﾄﾌｧｲﾙ(*.FLS);;全てのﾌｧｲﾙ(*.*)</source>
        <translation>Copy lists (*.FLS);;All files (*.*)</translation>
    </message>
    <message>
        <source>ﾘｽﾄ作成</source>
        <translation>Make List</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙのｺﾋﾟｰ</source>
        <translation>Copying files</translation>
    </message>
    <message>
        <source>中止しました</source>
        <translation>Aborted</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ元ﾌｫﾙﾀﾞ</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ先ﾌｫﾙﾀﾞ</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>ﾘｽﾄ読込...</source>
        <translation>Load List...</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ...</source>
        <translation>Copy...</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>進行状況ｲﾝｼﾞｹｰﾀ</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞの収集</source>
        <translation>Collecting folders</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄ数</source>
        <translation>Copy list</translation>
    </message>
    <message>
        <source>ｽｷｬﾝ数</source>
        <translation>Scanned</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ数</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>未ｺﾋﾟｰ数</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>非画像ﾃﾞｰﾀ</source>
        <translation>not images</translation>
    </message>
    <message>
        <source>ｻｲｽﾞ外数</source>
        <translation>Off size</translation>
    </message>
    <message>
        <source>指定ｻｲｽﾞ外</source>
        <translation>out of range</translation>
    </message>
    <message>
        <source>ｴﾗｰｻｲｽﾞ</source>
        <translation>Error size</translation>
    </message>
    <message>
        <source>ｽｷｯﾌﾟ数</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>同一ﾃﾞｰﾀ存在</source>
        <translation>duplicate</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ失敗</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄの読み込み...</source>
        <translation>&amp;Load Copy List...</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ元ﾘｽﾄの作成...</source>
        <translation>&amp;Make Source List...</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄの保存...</source>
        <translation>&amp;Save Copy List...</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>動作(&amp;A)</source>
        <translation>&amp;Action</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)...</source>
        <translation>&amp;Copy...</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>A&amp;bort</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)...</source>
        <translation>&amp;Help...</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Mirvane...</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ済みﾌｧｲﾙﾘｽﾄが読み込まれていません。
続けますか？</source>
        <translation>No list of the files already copied has been loaded.
Continue?</translation>
    </message>
    <message>
        <source>中断したｼﾞｮﾌﾞから%1件を復元しました</source>
        <translation>%1 recovered from an interrupted job</translation>
    </message>
    <message>
        <source>%1行はｺﾋﾟｰﾘｽﾄの項目ではありません。</source>
        <translation>%1 lines are not copy-list entries.</translation>
    </message>
    <message>
        <source>設定ﾌｧｲﾙ %1 は%2で書かれているため、読み書きできません。</source>
        <translation>The settings file %1 is written in %2, so it is neither read nor written.</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄを保存できませんでした。</source>
        <translation>The copy list could not be saved.</translation>
    </message>
    <message>
        <source>読み込み中</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄの読み込み</source>
        <translation>Load Copy List</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄの保存</source>
        <translation>Save Copy List</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰできなかったﾌｧｲﾙが%1件あります。
これらはｺﾋﾟｰﾘｽﾄに登録されていないので、次回のｺﾋﾟｰで再び対象になります。
</source>
        <translation>Files that could not be copied: %1.
They are not in the copy list, so the next copy tries them again.
</translation>
    </message>
    <message>
        <source>読み込み</source>
        <translation>reading</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞの読み込み</source>
        <translation>reading the folder</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ中に変更</source>
        <translation>changed while copying</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ元の外へのﾘﾝｸ</source>
        <translation>link out of the source folder, not followed</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰの検証</source>
        <translation>verify: the copy read back differs from its source</translation>
    </message>
    <message>
        <source>検証済 %1</source>
        <translation>%1 verified</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ</source>
        <translation>copying</translation>
    </message>
    <message>
        <source>
ほか%1件</source>
        <translation>
and %1 more</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞを開けませんでした。
%1</source>
        <translation>The folder could not be opened.
%1</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ元ﾌｫﾙﾀﾞに直接置かれたﾌｧｲﾙが%1件あり、見ていません。
ｺﾋﾟｰ元ﾌｫﾙﾀﾞの下のﾌｫﾙﾀﾞだけを収集します。
%2</source>
        <translation>%1 file(s) lie directly in the source folder and were not looked at.
Only the folders below the source folder are collected.
%2</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ元ﾌｫﾙﾀﾞ直下のﾌｧｲﾙ%1件は対象外</source>
        <translation>%1 file(s) directly in the source folder left out</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰﾘｽﾄ未登録</source>
        <translation>not in copy list</translation>
    </message>
    <message>
        <source>ﾁｪｯｸ</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ前のﾁｪｯｸ(&amp;K)</source>
        <translation>Chec&amp;k Before Copying</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ前のﾁｪｯｸ中</source>
        <translation>Checking before copying</translation>
    </message>
    <message>
        <source>新しいﾌｧｲﾙ: %1件
ｺﾋﾟｰ済み: %2件
非画像ﾃﾞｰﾀ: %3件
ｻｲｽﾞ外: %4件
ｴﾗｰｻｲｽﾞ: %5件
除外した拡張子: %6件
読めなかったﾌｧｲﾙ: %7件</source>
        <translation>New files: %1
Already copied: %2
Not image data: %3
Out of size: %4
Error size: %5
Excluded extensions: %6
Files not read: %7</translation>
    </message>
    <message>
        <source>中止しました。ここまでの結果です。</source>
        <translation>Aborted. These are the results so far.</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ前のﾁｪｯｸ</source>
        <translation>Check Before Copying</translation>
    </message>
    <message>
        <source>新しいﾌｧｲﾙ:</source>
        <translation>New files:</translation>
    </message>
    <message>
        <source>ﾋﾝﾄﾌｧｲﾙが壊れているので使いません。全てのﾌｧｲﾙを読み、ﾋﾝﾄﾌｧｲﾙは作り直します。
%1</source>
        <translation>The hint file is damaged and is not used. Every file is read, and the hint file is written anew.
%1</translation>
    </message>
    <message>
        <source>ﾋﾝﾄﾌｧｲﾙを保存できませんでした。次回は全てのﾌｧｲﾙを読みます。
%1</source>
        <translation>The hint file could not be saved. The next job reads every file again.
%1</translation>
    </message>
</context>
</TS>
