<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>rivelo</name>
    <message>
        <source>Brenic宏编程游戏鼠</source>
        <extracomment>The window title and the tray tip</extracomment>
        <translation>Brenic Macro Gaming Mouse</translation>
    </message>
    <message>
        <source>显示界面   </source>
        <extracomment>Tray menu</extracomment>
        <translation>Show window</translation>
    </message>
    <message>
        <source>退出驱动</source>
        <extracomment>Tray menu</extracomment>
        <translation>Exit driver</translation>
    </message>
    <message>
        <source>找不到配置文件</source>
        <extracomment>Message box</extracomment>
        <translation>Configuration file not found</translation>
    </message>
    <message>
        <source>加载ini错误！</source>
        <extracomment>Message box</extracomment>
        <translation>Error loading ini!</translation>
    </message>
    <message>
        <source>请插入【Brenic】USB鼠标</source>
        <extracomment>Message box</extracomment>
        <translation>Please plug in the [Brenic] USB mouse</translation>
    </message>
    <message>
        <source>取色键无效,请设置为其他键</source>
        <extracomment>Message box</extracomment>
        <translation>The colour key cannot be used; please choose another function</translation>
    </message>
    <message>
        <source>所选文件中没有配置（Config7），未导入</source>
        <extracomment>Message box</extracomment>
        <translation>The chosen file holds no profile (Config7); nothing was imported</translation>
    </message>
    <message>
        <source>所选文件不是宏文件，未导入</source>
        <extracomment>Message box</extracomment>
        <translation>The chosen file is not a macro file; nothing was imported</translation>
    </message>
    <message>
        <source>保存失败：</source>
        <extracomment>Message box; a reason follows</extracomment>
        <translation>Saving failed: </translation>
    </message>
    <message>
        <source>无法录制：键盘被占用（</source>
        <extracomment>Message box; a reason and a closing bracket follow</extracomment>
        <translation>Cannot record: the keyboard is taken (</translation>
    </message>
    <message>
        <source>仅录制本窗口的按键</source>
        <extracomment>Macro page</extracomment>
        <translation>Only keys typed into this window are recorded</translation>
    </message>
    <message>
        <source>选项前添加    </source>
        <extracomment>Step list menu</extracomment>
        <translation>Add before</translation>
    </message>
    <message>
        <source>选项后添加 </source>
        <extracomment>Step list menu</extracomment>
        <translation>Add after</translation>
    </message>
    <message>
        <source>左键   </source>
        <extracomment>Step list menu</extracomment>
        <translation>Left button</translation>
    </message>
    <message>
        <source>右键</source>
        <extracomment>Step list menu</extracomment>
        <translation>Right button</translation>
    </message>
    <message>
        <source>中键</source>
        <extracomment>Step list menu</extracomment>
        <translation>Middle button</translation>
    </message>
    <message>
        <source>按下  </source>
        <extracomment>Step list menu</extracomment>
        <translation>Press</translation>
    </message>
    <message>
        <source>释放</source>
        <extracomment>Step list menu</extracomment>
        <translation>Release</translation>
    </message>
    <message>
        <source>修改延迟</source>
        <extracomment>Step list menu</extracomment>
        <translation>Change delay</translation>
    </message>
    <message>
        <source>删除此项</source>
        <extracomment>Step list menu</extracomment>
        <translation>Delete this step</translation>
    </message>
    <message>
        <source>皮肤不可用，已使用自带皮肤</source>
        <extracomment>Status line</extracomment>
        <translation>Skin unusable; the shipped skin is used</translation>
    </message>
    <message>
        <source>宏按键到不了 Wayland 程序：见 riveloctl input</source>
        <extracomment>Status line</extracomment>
        <translation>Macro keys cannot reach Wayland programs: see riveloctl input</translation>
    </message>
    <message>
        <source>宏按键经桌面的远程桌面门户发送</source>
        <extracomment>Status line</extracomment>
        <translation>Macro keys go through the desktop's remote desktop portal</translation>
    </message>
    <message>
        <source>宏按键经 uinput 虚拟设备发送</source>
        <extracomment>Status line</extracomment>
        <translation>Macro keys go through a uinput virtual device</translation>
    </message>
    <message>
        <source>宏按键经合成器的虚拟键盘发送</source>
        <extracomment>Status line: a wlroots compositor's virtual keyboard and pointer</extracomment>
        <translation>Macro keys go through the compositor's virtual keyboard</translation>
    </message>
    <message>
        <source>宏按键经 KWin 的模拟输入发送</source>
        <extracomment>Status line</extracomment>
        <translation>Macro keys go through KWin's fake input</translation>
    </message>
    <message>
        <source>请在桌面的对话框中允许宏按键，再按一次</source>
        <extracomment>Status line</extracomment>
        <translation>Allow the macro keys in the desktop's dialog, then press again</translation>
    </message>
    <message>
        <source>桌面拒绝了宏按键，本次运行不再询问</source>
        <extracomment>Status line</extracomment>
        <translation>The desktop refused the macro keys; not asked again this run</translation>
    </message>
    <message>
        <source>远程桌面门户失败，宏按键无效</source>
        <extracomment>Status line</extracomment>
        <translation>The remote desktop portal failed: macro keys do nothing</translation>
    </message>
    <message>
        <source>桌面结束了宏按键的会话</source>
        <extracomment>Status line</extracomment>
        <translation>The desktop ended the macro keys' session</translation>
    </message>
    <message>
        <source>此桌面无法按窗口切换配置</source>
        <extracomment>Status line</extracomment>
        <translation>This desktop cannot switch profiles by window</translation>
    </message>
    <message>
        <source>按窗口切换需启用 GNOME 扩展</source>
        <extracomment>Status line</extracomment>
        <translation>Switching by window needs the GNOME extension enabled</translation>
    </message>
    <message>
        <source>随桌面启动</source>
        <extracomment>Window menu</extracomment>
        <translation>Start with the desktop</translation>
    </message>
    <message>
        <source>桌面通知</source>
        <extracomment>Window menu</extracomment>
        <translation>Desktop notices</translation>
    </message>
    <message>
        <source>模拟鼠标</source>
        <extracomment>The simulated mouse's window title</extracomment>
        <translation>Rivelo virtual mouse</translation>
    </message>
    <message>
        <source>模拟鼠标窗口</source>
        <extracomment>Window menu</extracomment>
        <translation>Simulated mouse window</translation>
    </message>
    <message>
        <source>关于 Rivelo...</source>
        <extracomment>Window menu</extracomment>
        <translation>About Rivelo...</translation>
    </message>
    <message>
        <source>关于 Rivelo</source>
        <extracomment>About box title</extracomment>
        <translation>About Rivelo</translation>
    </message>
    <message>
        <source>Rivelo 版本 1.0</source>
        <extracomment>About box</extracomment>
        <translation>Rivelo Version 1.0</translation>
    </message>
    <message>
        <source>配置文件 (*.ini)</source>
        <extracomment>File dialog filter</extracomment>
        <translation>Profile files (*.ini)</translation>
    </message>
    <message>
        <source>宏文件 (*.dat)</source>
        <extracomment>File dialog filter</extracomment>
        <translation>Macro files (*.dat)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <extracomment>File dialog filter</extracomment>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>最小化</source>
        <extracomment>What a screen reader says of the window's minimise button</extracomment>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>关闭</source>
        <extracomment>What a screen reader says of the window's close button</extracomment>
        <translation>Close</translation>
    </message>
    <message>
        <source>按键</source>
        <extracomment>What a screen reader says of a button's function field, before its number</extracomment>
        <translation>Btn </translation>
    </message>
    <message>
        <source>功能菜单</source>
        <extracomment>What a screen reader says of the menu of functions a button can be given</extracomment>
        <translation>Function menu</translation>
    </message>
    <message>
        <source>宏名称</source>
        <extracomment>What a screen reader says of the macro page's name box</extracomment>
        <translation>Macro name</translation>
    </message>
    <message>
        <source>重复次数</source>
        <extracomment>What a screen reader says of the macro page's repeat count box</extracomment>
        <translation>Repeat count</translation>
    </message>
</context>
<context>
    <name>rivelo::RulesDialog</name>
    <message>
        <source>按窗口切换配置</source>
        <extracomment>Dialog title</extracomment>
        <translation>Profiles by window</translation>
    </message>
    <message>
        <source>窗口规则</source>
        <extracomment>Dialog heading</extracomment>
        <translation>Window rules</translation>
    </message>
    <message>
        <source>程序的窗口获得焦点时，自动应用为它设定的配置；先符合的规则优先。</source>
        <extracomment>Dialog</extracomment>
        <translation>When a program's window gets the focus, its profile is applied; the first matching rule wins.</translation>
    </message>
    <message>
        <source>程序</source>
        <extracomment>Rule list column</extracomment>
        <translation>Program</translation>
    </message>
    <message>
        <source>配置</source>
        <extracomment>Rule list column</extracomment>
        <translation>Profile</translation>
    </message>
    <message>
        <source>删除</source>
        <extracomment>Button</extracomment>
        <translation>Remove</translation>
    </message>
    <message>
        <source>新规则的配置：</source>
        <extracomment>Dialog</extracomment>
        <translation>Profile of a new rule:</translation>
    </message>
    <message>
        <source>保持当前配置</source>
        <extracomment>Default profile choice</extracomment>
        <translation>Keep the current profile</translation>
    </message>
    <message>
        <source>关闭</source>
        <extracomment>Button</extracomment>
        <translation>Close</translation>
    </message>
    <message>
        <source>无规则符合时：</source>
        <extracomment>Dialog</extracomment>
        <translation>When no rule matches:</translation>
    </message>
    <message>
        <source>%1 秒内没有窗口获得焦点，未添加规则。</source>
        <extracomment>Dialog message</extracomment>
        <translation>No window got the focus within %1 s; no rule added.</translation>
    </message>
    <message>
        <source>添加…</source>
        <extracomment>Button</extracomment>
        <translation>Add…</translation>
    </message>
    <message>
        <source>此桌面不告知焦点窗口，无法选取程序；可用 riveloctl rule add 添加规则。</source>
        <extracomment>Dialog message</extracomment>
        <translation>This desktop does not tell the focused window, so no program can be picked; add rules with riveloctl rule add.</translation>
    </message>
    <message>
        <source>按窗口切换配置…</source>
        <extracomment>Window menu</extracomment>
        <translation>Profiles by window…</translation>
    </message>
    <message>
        <source>配置 %1</source>
        <extracomment>Profile name</extracomment>
        <translation>Profile %1</translation>
    </message>
    <message>
        <source>%1（程序文件）</source>
        <extracomment>Rule list</extracomment>
        <translation>%1 (executable)</translation>
    </message>
    <message>
        <source>标题含“%1”</source>
        <extracomment>Rule list</extracomment>
        <translation>Title contains “%1”</translation>
    </message>
    <message>
        <source>规则文件有误，未作任何修改：%1</source>
        <extracomment>Dialog message</extracomment>
        <translation>The rules file is broken; nothing was changed: %1</translation>
    </message>
    <message>
        <source>已取消。</source>
        <extracomment>Dialog message</extracomment>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>取消</source>
        <extracomment>Button</extracomment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请在 %1 秒内切换到要添加的程序窗口…</source>
        <extracomment>Dialog message</extracomment>
        <translation>Switch to the program's window within %1 s…</translation>
    </message>
    <message>
        <source>该窗口（%1）没有类名或程序名，无法添加规则。</source>
        <extracomment>Dialog message</extracomment>
        <translation>That window (%1) has no class and no executable; no rule added.</translation>
    </message>
    <message>
        <source>无法写入规则文件：%1</source>
        <extracomment>Dialog message</extracomment>
        <translation>Cannot write the rules file: %1</translation>
    </message>
    <message>
        <source>已添加：%1 → %2</source>
        <extracomment>Dialog message</extracomment>
        <translation>Added: %1 → %2</translation>
    </message>
    <message>
        <source>无法删除规则：%1</source>
        <extracomment>Dialog message</extracomment>
        <translation>Cannot remove the rule: %1</translation>
    </message>
    <message>
        <source>已删除：%1</source>
        <extracomment>Dialog message</extracomment>
        <translation>Removed: %1</translation>
    </message>
    <message>
        <source>无规则符合时保持当前配置。</source>
        <extracomment>Dialog message</extracomment>
        <translation>When no rule matches, the current profile stays.</translation>
    </message>
    <message>
        <source>无规则符合时应用%1。</source>
        <extracomment>Dialog message</extracomment>
        <translation>When no rule matches, %1 is applied.</translation>
    </message>
</context>
</TS>
