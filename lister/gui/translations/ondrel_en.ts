<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>lister::gui::TAboutForm</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Ondrel</translation>
    </message>
    <message>
        <source>GIF/JPEG 画像の HTML ﾘｽﾄ作成ﾂｰﾙ</source>
        <translation>Makes HTML lists of GIF and JPEG images</translation>
    </message>
</context>
<context>
    <name>lister::gui::TMainForm</name>
    <message>
        <source>ﾊﾟｽの階層が少な過ぎます.</source>
        <translation>The path has too few levels.</translation>
    </message>
    <message>
        <source>ﾊﾟｽの階層が少な過ぎます.
2階層以上深く設定して下さい.</source>
        <translation>The path has too few levels.
Choose a folder at least two levels deep.</translation>
    </message>
    <message>
        <source>5桁数値ﾊﾟｽが見つかりませんでした.
%1
連続作成を終了します.</source>
        <translation>No folder with a five-digit number was found.
%1
The continuous run ends here.</translation>
    </message>
    <message>
        <source>保存に失敗しました.
%1</source>
        <translation>Could not save the reduced image.
%1</translation>
    </message>
    <message>
        <source>ﾘｽﾄを保存できませんでした.
%1</source>
        <translation>Could not save the list page.
%1</translation>
    </message>
    <message>
        <source>縮小画像の場所にｼﾝﾎﾞﾘｯｸﾘﾝｸがあるため作成しませんでした.
%1</source>
        <translation>Reduced image not written: a symbolic link stands at its name (left as it is).
%1</translation>
    </message>
    <message>
        <source>縮小画像ではないﾌｧｲﾙがあるため置き換えませんでした.
%1</source>
        <translation>Not replaced: a file that is not a reduced image stands where the reduced image goes.
%1</translation>
    </message>
    <message>
        <source>元の画像を読めないため縮小画像を作成できませんでした.
%1</source>
        <translation>Reduced image not made: the source image could not be read.
%1</translation>
    </message>
    <message>
        <source>縮小画像が大き過ぎるため作成できませんでした.
%1</source>
        <translation>Reduced image not made: it would be too large.
%1</translation>
    </message>
    <message>
        <source>ﾘｽﾄの場所にｼﾝﾎﾞﾘｯｸﾘﾝｸがあるため保存しませんでした.
%1</source>
        <translation>List page not written: a symbolic link stands at its name (left as it is).
%1</translation>
    </message>
    <message>
        <source>HTML以外のﾌｧｲﾙがあるためﾘｽﾄを保存しませんでした.
%1</source>
        <translation>List page not written: a file that is not an HTML page stands at its name (left as it is).
%1</translation>
    </message>
    <message>
        <source>HTMLﾘｽﾄ名が空かﾌｫﾙﾀﾞ区切りを含むためﾘｽﾄを保存しませんでした.
%1</source>
        <translation>List page not written: the HTML list name is empty or holds a folder separator.
%1</translation>
    </message>
    <message>
        <source>HTMLﾘｽﾄ名がﾘｽﾄ内の画像と同じ名前のため保存しませんでした.
%1</source>
        <translation>List page not written: the HTML list name is the name of an image in the list.
%1</translation>
    </message>
    <message>
        <source>表示/縮小画像最大ﾋﾟｸｾﾙ数 %1 では縮小画像を作成できません.
%2 から %3 までの値を指定して下さい.</source>
        <translation>No reduced image can be made with an image size limit of %1.
Give a value from %2 to %3.</translation>
    </message>
    <message>
        <source>5桁数値ﾊﾟｽは作成済みのﾌｫﾙﾀﾞです.
%1
連続作成を終了します.</source>
        <translation>The five-digit numbered folder was already listed in this run.
%1
Continuous creation ends.</translation>
    </message>
    <message>
        <source>縮小画像が元の画像に上書きされるため作成できません.
%1
1階層以上深いﾌｫﾙﾀﾞを指定して下さい.</source>
        <translation>Reduced images cannot be made here: they would overwrite the source images.
%1
Choose a folder at least one level deeper.</translation>
    </message>
    <message>
        <source>作成...</source>
        <translation>Create...</translation>
    </message>
    <message>
        <source>[Ctrl]+[M]でも作成</source>
        <translation>Create ([Ctrl]+[M])</translation>
    </message>
    <message>
        <source>ﾘｽﾄ表示</source>
        <translation>Show List</translation>
    </message>
    <message>
        <source>[Ctrl]+[V]でも表示</source>
        <translation>Show the list page ([Ctrl]+[V])</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>[Ctrl]+[A]でも中止</source>
        <translation>Abort ([Ctrl]+[A])</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>[Alt]+[F4]でも終了</source>
        <translation>Exit ([Alt]+[F4])</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>作成(&amp;M)...</source>
        <translation>&amp;Create...</translation>
    </message>
    <message>
        <source>中止(&amp;A)</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>ﾘｽﾄ表示(&amp;H)</source>
        <translation>Show &amp;List</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)...</source>
        <translation>&amp;Help...</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Ondrel...</translation>
    </message>
    <message>
        <source>指定されたファイルが見つかりませんでした。
%1</source>
        <translation>The file was not found.
%1</translation>
    </message>
    <message>
        <source>%1 は関連付けられていません.</source>
        <translation>No program is set to open %1.</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞを開けませんでした.
%1</source>
        <translation>The folder could not be opened.
%1</translation>
    </message>
    <message>
        <source>
他 %1 件</source>
        <translation>
and %1 more</translation>
    </message>
    <message>
        <source>作成終了</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>作成中止</source>
        <translation>Aborted</translation>
    </message>
</context>
<context>
    <name>lister::gui::TSettingForm</name>
    <message>
        <source>作成条件設定</source>
        <translation>Creation Settings</translation>
    </message>
    <message>
        <source>HTMLﾘｽﾄ名</source>
        <translation>Page name</translation>
    </message>
    <message>
        <source>ﾘｽﾄｶﾗﾑ数</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>表示/縮小画像最大ﾋﾟｸｾﾙ数</source>
        <translation>Image size limit</translation>
    </message>
    <message>
        <source>表示最大ﾋﾟｸｾﾙ数</source>
        <translation>Size limit</translation>
    </message>
    <message>
        <source>縮小画像の作成(&amp;S)</source>
        <translation>Make &amp;small images</translation>
    </message>
    <message>
        <source>元画像のﾘｽﾄも同時作成(&amp;A)</source>
        <translation>&amp;Also list the originals</translation>
    </message>
    <message>
        <source>無条件に画像を生成する(&amp;G)</source>
        <translation>Always &amp;generate images</translation>
    </message>
    <message>
        <source>連続作成を行う(&amp;C)</source>
        <translation>Run &amp;continuously</translation>
    </message>
    <message>
        <source>小さい画像は拡大する(&amp;Z)</source>
        <translation>&amp;Zoom up small images</translation>
    </message>
    <message>
        <source>ﾘｽﾄ内表示</source>
        <translation>Shown in the list</translation>
    </message>
    <message>
        <source>Next/Prevの作成(&amp;N)</source>
        <translation>&amp;Next/Prev links</translation>
    </message>
    <message>
        <source>画像情報の表示(&amp;I)</source>
        <translation>&amp;Image type</translation>
    </message>
    <message>
        <source>画像ｻｲｽﾞの表示(&amp;J)</source>
        <translation>Image size in pi&amp;xels</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙｻｲｽﾞの表示(&amp;F)</source>
        <translation>&amp;File size</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ日時の表示(&amp;D)</source>
        <translation>File &amp;date</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ時刻も表示(&amp;T)</source>
        <translation>File &amp;time too</translation>
    </message>
    <message>
        <source>作成開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>設定のみ(&amp;1)</source>
        <translation>Save &amp;Only</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>一つ下のﾌｫﾙﾀﾞに画像とﾘｽﾄが作成されます。</source>
        <translation>The reduced images and their list are made one folder up.</translation>
    </message>
    <message>
        <source>5桁の数値のﾌｫﾙﾀを指定した場合のみ有効です。</source>
        <translation>Works only for a folder named by a five-digit number.</translation>
    </message>
    <message>
        <source>画像ｻｲｽﾞをﾋﾟｸｾﾙ単位で表示します。</source>
        <translation>Shows the image size in pixels.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙｻｲｽﾞをﾊﾞｲﾄ単位で表示します。</source>
        <translation>Shows the file size in bytes.</translation>
    </message>
    <message>
        <source>指定ｻｲｽﾞより小さい画像は拡大してﾘｽﾄ作成します。</source>
        <translation>Images smaller than the given size are enlarged in the list.</translation>
    </message>
    <message>
        <source>5桁の数値ﾌｫﾙﾀﾞをまたがって連続に作成します。</source>
        <translation>Goes on through consecutive five-digit numbered folders.</translation>
    </message>
    <message>
        <source>作成済み画像ﾌｧｲﾙが存在しても作成します。</source>
        <translation>Makes the images again even when they already exist.</translation>
    </message>
    <message>
        <source>元画像のﾘｽﾄのHEIC画像はSafariでのみ表示されます。</source>
        <translation>On a page of full-size images, HEIC shows only in Safari.</translation>
    </message>
    <message>
        <source>画像ﾌｧｲﾙのﾀｲﾌﾟを表示します。</source>
        <translation>Shows the type of the image file.</translation>
    </message>
    <message>
        <source>大きい画像ﾘｽﾄも同時に作成する時に使用します。</source>
        <translation>Makes the list of the full-size images as well.</translation>
    </message>
    <message>
        <source>PNG/WebP/HEIC/AVIF も画像として扱う(&amp;P)</source>
        <translation>Also treat &amp;PNG, WebP, HEIC and AVIF as images</translation>
    </message>
</context>
</TS>
