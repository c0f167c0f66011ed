# One metadata value per object, kept beside the object rather than in it,
# so that any object (a Hash, a number, an entity) can carry one. Objects
# are told apart by `metadata_object_id`.
class ObjectMetadata
  REPLACED_WARNING = "WARNING:\n" \
                     "Object:\n" \
                     "%<o>s\n" \
                     "\n" \
                     "Current Metadata:\n" \
                     "%<old>s\n" \
                     "\n" \
                     "New Metadata:\n" \
                     "%<new>s\n" \
                     "\n" \
                     "The object (details above) already has metadata associated with it and will be over written.\n" \
                     "\n"

  MISSING_ERROR = "* ERROR:\n" \
                  "No metadata found for %<o>s of type %<klass>s. Did the reference change?\n" \
                  "** BACKTRACE:\n" \
                  "%<backtrace>s\n"

  @meta = {}

  class << self
    def with_meta(o, meta_value)
      id = o.metadata_object_id
      old = @meta[id]
      if @meta.key?(id) && old != meta_value
        log_important(format(REPLACED_WARNING, o: o, old: old, new: meta_value))
      end
      @meta[id] = meta_value
      o
    end

    def meta(o)
      @meta[o.metadata_object_id]
    end

    def meta!(o)
      value = @meta[o.metadata_object_id]
      return value unless value.nil?

      raise format(MISSING_ERROR, o: o, klass: o.class, backtrace: caller.map { |line| "*** #{line}" }.join("\n"))
    end

    def __meta__
      @meta
    end
  end
end
