# Lays out a bundle as a release does: the executable and its DLLs side by
# side, and the application in data. Run by the build (cmake -P) with
#   BUNDLE       the folder, made afresh
#   FILES        the files to copy into it, separated by |
#   APPLICATION  the file to copy as data/app.so
string(REPLACE "|" ";" files "${FILES}")
file(REMOVE_RECURSE ${BUNDLE})
file(MAKE_DIRECTORY ${BUNDLE}/data/flutter_assets)
file(COPY ${files} DESTINATION ${BUNDLE})
file(WRITE ${BUNDLE}/data/icudtl.dat "")
# Last, so that its time tells the build when the bundle was staged.
configure_file(${APPLICATION} ${BUNDLE}/data/app.so COPYONLY)
