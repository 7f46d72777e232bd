# cmake -P: writes a help project whose one page is about 15 MB of paragraphs, into FOLDER.
string(REPEAT "<p>ながいページの一行です。0123456789</p>\n" 300000 lines)
file(WRITE ${FOLDER}/index.html
  "<html><head><meta charset=\"utf-8\"></head><body><p>ページのはじまり</p>\n${lines}<p>ページのおわり</p></body></html>\n")
file(WRITE ${FOLDER}/big.hhp
  "[OPTIONS]\nCompiled file=big.chm\nDefault topic=index.html\nLanguage=0x411 Japanese\nTitle=Big\n\n[FILES]\nindex.html\n")
