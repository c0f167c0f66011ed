# The engine's Ruby VM: mruby with 64-bit Integers, full double Floats,
# character-counting Strings, C++ exceptions for raise (so destructors run
# when Ruby unwinds through native code) and debug info for backtraces.
MRuby::Build.new do |conf|
  conf.toolchain :gcc
  conf.enable_cxx_abi
  conf.enable_debug

  conf.compilers.each do |c|
    c.defines += %w(MRB_NO_BOXING MRB_UTF8_STRING MRB_INT64)
    c.flags << '-fPIC'
  end

  %w(metaprog io pack sprintf print math time struct compar-ext enum-ext
     string-ext numeric-ext array-ext hash-ext range-ext proc-ext symbol-ext
     random object-ext objectspace fiber enumerator enum-lazy toplevel-ext
     kernel-ext class-ext eval enum-chain error exit method sleep
     compiler bin-mrbc).each do |name|
    conf.gem core: "mruby-#{name}"
  end
end

# The engine is compiled against these headers with the same defines.
if ENV['MRUBY_DEFINES_OUT']
  defs = MRuby.targets['host'].cc.defines.flatten.uniq
  File.write(ENV['MRUBY_DEFINES_OUT'], defs.join("\n") + "\n")
end
