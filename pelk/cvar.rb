module TARVIK
  # One configuration variable as Ruby sees it. The value lives natively;
  # every read and write goes through FFI::Misc, so a lock or a change made
  # by the host is seen at once. The host makes these (through TARVIKCvar)
  # for every registered cvar and keeps them in `$cvars`.
  class Cvar
    attr_reader :name, :description, :type

    def initialize(name, desc, type)
      @name = name
      @description = desc
      @type = type
    end

    def value
      $tarvik.ffi_misc.cvar_get(@name)
    end

    # The native side parses the text by the cvar's type; true or false from that set.
    def value=(val)
      $tarvik.ffi_misc.cvar_set(@name, val.to_s)
    end

    def locked
      $tarvik.ffi_misc.cvar_islocked(@name)
    end
  end
end
