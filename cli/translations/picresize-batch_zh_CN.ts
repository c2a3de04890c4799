<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>picresize-batch</name>
    <message>
        <source>-j %1: %2 workers fit under this process&apos;s memory limits; running %2</source>
        <translation>-j %1：本进程的内存限制下只容得下 %2 个工作线程，以 %2 个运行</translation>
    </message>
    <message>
        <source>warning: </source>
        <translation>警告：</translation>
    </message>
    <message>
        <source>Processing stopped! </source>
        <translation>图片处理已中止！</translation>
    </message>
    <message>
        <source>Processing finished! </source>
        <translation>图片处理结束！</translation>
    </message>
    <message>
        <source>%1 pictures processed, failed: %2</source>
        <translation>本次共处理 %1 张图片，错误图片：%2</translation>
    </message>
    <message>
        <source>, skipped as already there: %1</source>
        <translation>，跳过已有的图片：%1</translation>
    </message>
    <message>
        <source>, folders that could not be read: %1</source>
        <translation>，无法读取的文件夹：%1</translation>
    </message>
    <message>
        <source>Try &apos;picresize-batch --help&apos; for more information.
</source>
        <translation>请用“picresize-batch --help”查看更多信息。
</translation>
    </message>
    <message>
        <source>invalid value for --%1: %2</source>
        <translation>--%1 的值无效：%2</translation>
    </message>
    <message>
        <source>unrecognized option %1</source>
        <translation>无法识别的选项%1</translation>
    </message>
    <message>
        <source>option %1 requires a value</source>
        <translation>选项%1需要一个值</translation>
    </message>
    <message>
        <source>option %1 takes no value</source>
        <translation>选项%1不带值</translation>
    </message>
    <message>
        <source>option &apos;--keep-metadata&apos; is for JPEG, PNG, TIFF, WebP and AVIF output only (--type=.jpg, .png, .tiff, .webp, .avif)</source>
        <translation>选项“--keep-metadata”只能用于 JPEG、PNG、TIFF、WebP 和 AVIF 输出（--type=.jpg、.png、.tiff、.webp、.avif）</translation>
    </message>
    <message>
        <source>option &apos;--lossless&apos; is for WebP output only (--type=.webp)</source>
        <translation>选项“--lossless”只能用于 WebP 输出（--type=.webp）</translation>
    </message>
    <message>
        <source>option &apos;--max-bytes&apos; is for JPEG, lossy WebP and AVIF output only (--type=.jpg, .webp, .avif)</source>
        <translation>选项“--max-bytes”只能用于 JPEG、有损 WebP 和 AVIF 输出（--type=.jpg、.webp、.avif）</translation>
    </message>
    <message>
        <source>option &apos;--ext&apos; cannot be used with &apos;--list&apos;: every picture of the list is read by its content</source>
        <translation>选项“--ext”不能与“--list”一起使用：列表中的每张图片都按内容读取</translation>
    </message>
    <message>
        <source>%1 files of other picture types left out (--ext=LIST lists them, such as --ext=%2)</source>
        <translation>另有 %1 个其他图片类型的文件未列入（用 --ext=列表 列入，例如 --ext=%2）</translation>
    </message>
    <message>
        <source>option &apos;-r&apos; cannot be used with &apos;--list&apos;: the pictures of the list are the ones to do</source>
        <translation>选项“-r”不能与“--list”一起使用：列表中的图片就是要处理的图片</translation>
    </message>
    <message>
        <source>option &apos;-0&apos; is only for &apos;--list&apos;</source>
        <translation>选项“-0”只能与“--list”一起使用</translation>
    </message>
    <message>
        <source>missing the picture folder and the save folder</source>
        <translation>缺少图片文件夹和保存文件夹</translation>
    </message>
    <message>
        <source>missing the save folder</source>
        <translation>缺少保存文件夹</translation>
    </message>
    <message>
        <source>extra operand %1</source>
        <translation>多余的参数：%1</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1 张/秒</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>unsupported save type: %1 (the types: .jpg, .png, .gif, .tiff, .bmp, .webp, .avif, also written jpeg, tif, any letter case)</source>
        <translation>不支持的保存类型：%1（可用的类型：.jpg、.png、.gif、.tiff、.bmp、.webp、.avif，也可写作 jpeg、tif，不分大小写）</translation>
    </message>
    <message>
        <source> (%1 takes a width of 1 to %2 pixels)</source>
        <translation>（%1 的宽度可用 1 到 %2 像素）</translation>
    </message>
    <message>
        <source> (%1 takes a height of 1 to %2 pixels)</source>
        <translation>（%1 的高度可用 1 到 %2 像素）</translation>
    </message>
    <message>
        <source>invalid value for --%1: %2: it must be one number and nothing else, such as 1024, 1024.5, 1e3 or &amp;H400</source>
        <translation>--%1 的值无效：%2：须是一个数，别无其他，如 1024、1024.5、1e3 或 &amp;H400</translation>
    </message>
    <message>
        <source>Usage: picresize-batch [OPTION]... PICTURE_FOLDER SAVE_FOLDER
  or:  picresize-batch [OPTION]... --list LIST_FILE SAVE_FOLDER
Stretch every picture in PICTURE_FOLDER whose name ends in .jpg (any letter
case) to one width and height (proportions not kept) and save it under its own
name in SAVE_FOLDER, as the picresize window&apos;s &quot;Process pictures&quot; button does.
By default every picture is exactly WIDTH x HEIGHT: a landscape photo is
squashed into the default 300 x 400; use --keep-aspect to keep proportions.

  -W, --width=WIDTH           width of the resized pictures (pixels, default
                                300)
  -H, --height=HEIGHT         height of the resized pictures (pixels, default
                                400)
      --size=WIDTHxHEIGHT     both at once; WIDTHx or xHEIGHT gives one side
  -r, --recursive             include sub folders
  -j, --jobs=N                resize N pictures at once (default: one per
                                available processor)
      --type=TYPE             save type: .jpg (default), .png, .gif, .tiff,
                                .bmp, .webp, .avif; other than .jpg, the output
                                file takes that type&apos;s extension; any letter
                                case, the dot may be left out, jpeg is .jpg,
                                tif is .tiff
      --keep-aspect           keep each picture&apos;s proportions (orientation
                                applied): the largest size that fits within
                                WIDTH x HEIGHT, each side at least 1 pixel
      --shrink-only           never enlarge: with --keep-aspect, a picture
                                already within WIDTH x HEIGHT keeps its size;
                                alone, each side is the smaller of the
                                picture&apos;s and the target&apos;s. The picture is
                                still re-encoded
      --keep-metadata[=WHICH] keep the source&apos;s EXIF, XMP, IPTC and
                                modification time in the output (JPEG, PNG,
                                TIFF, WebP and AVIF output only): all
                                (default) keeps them all; no-location leaves
                                out the location (GPS). The orientation
                                becomes 1, the dimensions the output&apos;s, the
                                thumbnail goes
      --quality=Q             JPEG, WebP and AVIF quality, 0 to 100 (default
                                80)
      --lossless              lossless WebP (with --type=webp)
      --max-bytes=SIZE        the highest quality up to that of --quality whose
                                file has at most SIZE bytes, for each output
                                (JPEG, lossy WebP, AVIF); 50K is 51200 bytes,
                                2M is 2 MiB, 50KB 50000
      --ext=LIST              the extensions that name a picture in
                                PICTURE_FOLDER, such as jpg,jpeg,png,webp,heic
                                (default jpg, as in the window)
      --tiff-depth=BITS       TIFF bits per pixel: 1, 4, 8, 24 (default), 32
      --tiff-compression=C    TIFF compression: 2 LZW, 3 CCITT3, 4 CCITT4,
                                5 RLE, 6 none (default)
      --list=FILE             read the picture paths from FILE, one a line
                                (CR LF line ends too); &quot;-&quot; is standard input
  -0, --null                  the list&apos;s paths end with NUL (as find -print0
                                writes them)
      --shard=K/N             split the list into N parts and do part K only:
                                entries K, K+N, K+2N...; output names follow
                                the whole list
      --skip-existing         a picture whose output SAVE_FOLDER&apos;s record
                                shows made from it, unchanged, with these
                                settings, and whole, is not done again and
                                counts as done, so that a stopped run
                                continues (shards too)
      --overwrite             also replace files that picresize-batch did not
                                write
      --dry-run               list what would be written, replaced, skipped
                                and left alone; write nothing
      --json                  one JSON line per picture on standard output, the
                                summary last
      --fail-on=LEVEL         warning (default): a picture decoded with a
                                warning counts as an error; error: such a
                                picture is saved as usual, with the warning as
                                its reason
  -q, --quiet                 show no progress, failed pictures or summary
  -h, --help                  display this help and exit
      --version               output version information and exit

WIDTH and HEIGHT are each one number, read as the window reads its boxes: in
decimals, with a fraction or an exponent if need be (1024, 1024.5, 1e3), or
&amp;H and hexadecimal digits, &amp;O and octal ones (&amp;H400); the number is rounded to
whole pixels, a half to the even one (1024.5 is 1024). Blanks at either end
aside, the value holds nothing else: &quot;1,000&quot;, &quot;1_000&quot; or &quot;50px&quot; is refused,
not read as the number it starts with. Each side is at least 1 pixel and at
most what the save type takes (65500 for JPEG), WIDTH x HEIGHT at most
100000000 pixels; a size out of range is told with the range of the save
type. With --keep-aspect or --shrink-only a side that is not given is not
bounded (-W 1024 --keep-aspect: 1024 wide and as high as the proportions make
it, within those limits); without them it keeps its default. The other numeric
options take decimal digits only, no sign, blank or fraction. SAVE_FOLDER
cannot be the folder that holds the pictures.
Pictures of the same name become &quot;name (2).jpg&quot;, &quot;name (3).jpg&quot;...; a picture
keeps the name it had in an earlier run. The record SAVE_FOLDER/.picresize-record
says which picture made each output: only those files are replaced; another
file of an output&apos;s name is left alone and its picture fails, unless
--overwrite is given. Each output is written to a temporary file and then
renamed, so a stopped run leaves no incomplete file. Progress shows only when
standard error is a terminal. Messages are in Chinese under a zh_* locale
(LC_ALL, LC_MESSAGES or LANG), in English otherwise; the JSON codes are the
same in every language.

Exit status:
  0    every picture was done (those that --skip-existing skipped count too)
  1    some picture failed
  2    nothing was started (a mistake in the usage, settings or SAVE_FOLDER)
  130  stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT

Examples:
  picresize-batch -r -W 1024 -H 768 ~/Pictures /tmp/small
  find Pictures -name &apos;*.jpg&apos; -print0 | picresize-batch --list - -0 /tmp/small

See man picresize-batch for more.
</source>
        <translation>用法：picresize-batch [选项]... 图片文件夹 保存文件夹
&#x3000;或：picresize-batch [选项]... --list 列表文件 保存文件夹
把图片文件夹中名字以 .jpg 结尾（不分大小写）的每张图片拉伸到同一宽度和高度
（不保持比例），以原文件名保存到保存文件夹中，与 picresize 窗口的
“处理图片”相同。
默认每张图片都正好是宽度 × 高度：横向的照片会被压扁到默认的 300 × 400 中；
要保持比例请用 --keep-aspect。

  -W, --width=宽度            处理后图片宽度（像素，默认 300）
  -H, --height=高度           处理后图片高度（像素，默认 400）
      --size=宽度x高度        一次给出两者；宽度x 或 x高度 只给一边
  -r, --recursive             包含子文件夹
  -j, --jobs=N                同时处理 N 张图片（默认每个可用的处理器一张）
      --type=类型             保存类型：.jpg（默认）、.png、.gif、.tiff、.bmp、
                                .webp、.avif；不是 .jpg 时，输出文件换用该类型
                                的扩展名；不分大小写，点可省略，jpeg 即 .jpg，
                                tif 即 .tiff
      --keep-aspect           保持每张图片（按方向转正后）的比例：取放得进
                                宽度 × 高度的最大尺寸，每边至少 1 像素
      --shrink-only           不放大：与 --keep-aspect 一起用时，已在宽度 ×
                                高度之内的图片保持原尺寸；单独用时每边取图片
                                与目标中较小的一个。图片仍会重新编码
      --keep-metadata[=哪些]  在输出中保留原图的 EXIF、XMP、IPTC 和修改时间
                                （只用于 JPEG、PNG、TIFF、WebP 和 AVIF 输出）：
                                all（默认）全部保留；no-location 不保留位置
                                （GPS）。方向改为 1，尺寸改为输出的，缩略图去掉
      --quality=Q             JPEG、WebP 和 AVIF 质量，0 到 100（默认 80）
      --lossless              无损 WebP（与 --type=webp 一起用）
      --max-bytes=大小        从 --quality 往下取文件不超过该字节数的最高质量
                                （JPEG、有损 WebP、AVIF）；50K 即 51200 字节，
                                2M 即 2 MiB，50KB 即 50000
      --ext=列表              图片文件夹中算作图片的扩展名，例如
                                jpg,jpeg,png,webp,heic（默认 jpg，与窗口相同）
      --tiff-depth=位数       TIFF 每像素位数：1、4、8、24（默认）、32
      --tiff-compression=C    TIFF 压缩：2 LZW，3 CCITT3，4 CCITT4，5 RLE，
                                6 不压缩（默认）
      --list=文件             从文件读取图片路径，每行一个（行尾可为 CR LF）；
                                “-”表示标准输入
  -0, --null                  列表中的路径以 NUL 结尾（如 find -print0 的输出）
      --shard=K/N             把列表分成 N 份，只处理第 K 份：第 K、K+N、K+2N…
                                张；输出文件名按整个列表确定
      --skip-existing         保存文件夹的记录表明输出由该图片以同样的设置
                                生成、图片未改且输出完整时不再处理，算作成功，
                                以便继续中断的处理（分片也一样）
      --overwrite             不是 picresize-batch 写的文件也替换
      --dry-run               列出将写入、替换、跳过和不动的文件，什么也不写
      --json                  在标准输出上每张图片输出一行 JSON，最后一行是汇总
      --fail-on=级别          warning（默认）：解码时有警告的图片算作错误；
                                error：照常保存这样的图片，警告写入原因
  -q, --quiet                 不显示进度、失败的图片和汇总
  -h, --help                  显示此帮助信息并退出
      --version               显示版本信息并退出

宽度和高度各是一个数，读法与窗口读它的输入框相同：十进制，需要时可带小数或指数
（1024、1024.5、1e3），或 &amp;H 加十六进制数字、&amp;O 加八进制数字（&amp;H400）；
按四舍六入五成双取整到像素（1024.5 即 1024）。除两端的空白外，值中不能有别的：
“1,000”“1_000”“50px”这样的值会被拒绝，而不是读作前面的数字。每边至少 1 像素，
至多为保存类型可用的大小（JPEG 为 65500），宽度 × 高度至多 100000000 像素；超出
范围时提示后附上保存类型可用的范围。用 --keep-aspect 或 --shrink-only 时，没有
给出的一边不受限制（-W 1024 --keep-aspect：宽 1024，高按比例，在上述限制之内）；
不用它们时，该边取默认值。其他数值选项只接受十进制数字，不带符号、空白或小数。
保存文件夹不能是图片所在的文件夹。
同名的图片依次命名为“名字 (2).jpg”、“名字 (3).jpg”…；图片沿用以前处理时
得到的文件名。保存文件夹中的记录 .picresize-record 记下每个输出文件由哪张
图片生成：只替换这些文件；与输出同名的其他文件保持不动，其图片算作失败，
除非用 --overwrite。先写入临时文件再改名，
中断的处理不会留下不完整的文件。进度只在标准错误是终端时显示。
在 zh_* 区域设置（LC_ALL、LC_MESSAGES 或 LANG）下消息为中文，否则为英文；
JSON 中的代码在各种语言下都相同。

退出状态：
  0    每张图片都处理成功（--skip-existing 跳过的图片算作成功）
  1    有图片处理失败
  2    未开始处理（用法、设置或保存文件夹有误）
  130  被 SIGINT、SIGTERM、SIGHUP 或 SIGQUIT 中止

例如：
  picresize-batch -r -W 1024 -H 768 ~/照片 /tmp/缩小
  find 照片 -name &apos;*.jpg&apos; -print0 | picresize-batch --list - -0 /tmp/缩小

详见 man picresize-batch。
</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>leave</source>
        <translation>不动</translation>
    </message>
    <message>
        <source>Dry run, nothing written: %1 to write, %2 to replace, %3 to skip, %4 left alone (not written by picresize-batch)</source>
        <translation>试运行，什么也没写：将写入 %1 个，替换 %2 个，跳过 %3 个，%4 个不动（不是 picresize-batch 写的）</translation>
    </message>
    <message>
        <source>option &apos;--size&apos; cannot be used with &apos;-W&apos; or &apos;-H&apos;</source>
        <translation>选项“--size”不能与“-W”或“-H”一起使用</translation>
    </message>
    <message>
        <source>no such file or directory</source>
        <translation>没有那个文件或文件夹</translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation>不是文件夹</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>权限不够</translation>
    </message>
    <message>
        <source>too many levels of symbolic links</source>
        <translation>符号链接的层数过多</translation>
    </message>
    <message>
        <source>file name too long</source>
        <translation>文件名过长</translation>
    </message>
    <message>
        <source>cannot open the folder: %1: %2</source>
        <translation>无法打开文件夹：%1：%2</translation>
    </message>
</context>
</TS>
