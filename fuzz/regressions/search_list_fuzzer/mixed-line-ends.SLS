zip
lzh
jpg

