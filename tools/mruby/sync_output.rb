# Loaded by rake before the mruby build's Rakefile: Ruby holds back what it
# writes to a pipe until its buffer fills, so the build's progress would
# arrive all at once at the end.
$stdout.sync = true
$stderr.sync = true
