# Classes print with their superclass and mixed-in modules, which is what
# a developer wants to see in the console. String interpolation of a class
# still gives its plain name (the VM does not call `to_s` for it).
class Class
  PLAIN_CLASSES = [Fixnum, Symbol, Object, Kernel, Class, Numeric]

  def to_s
    return "(class #{name})" if PLAIN_CLASSES.include?(self)

    modules = included_modules - [Kernel, Object]
    modules_text = modules.empty? ? "" : " (included_modules #{modules}) "
    text = if superclass == Object || superclass == Kernel
             "(class #{name}#{modules_text})"
           else
             "(class #{name} (superclass #{superclass})#{modules_text}) "
           end
    text.indent_lines(2)
  rescue StandardError
    super
  end

  def serialize
    "#{self}"
  end

  def defaults_alias_method_once
    { new_method_name: :original_method, target_method_name: :method }
  end

  # Keeps the first body of a method under a second name, so that
  # reloading the file that redefines the method does not alias twice.
  def alias_method_once(opts = {})
    opts = defaults_alias_method_once.merge(opts)
    return nil if method_defined?(opts[:new_method_name])

    alias_method(opts[:new_method_name], opts[:target_method_name])
  end
end
